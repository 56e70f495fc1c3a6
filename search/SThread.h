#pragma once
// The search worker: one run over the files of the search view, on a thread of its own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class SearchView;

// The search text of the current run, in the run's encoding (the ANSI code page, or UTF-8 in
// UTF-8 mode), and the reading mode: 1 for UTF-8, 0 for ANSI. Each worker's constructor sets
// both before its thread starts.
extern std::string SearchText;
extern int Utf8Mode;

class SThread {
 public:
  SThread(bool CreateSuspended, std::string Text, bool IsUtf8, std::shared_ptr<SearchView> view);
  // Abandons a run still going on and waits for the thread.
  ~SThread();
  SThread(const SThread&) = delete;
  SThread& operator=(const SThread&) = delete;

  // Starts a worker that was created suspended.
  void Start();
  // How many helper threads search files ahead of the run (SearchView::FilesAhead); by default
  // one fewer than the machine's cores. Set it before the thread starts.
  void SetReadAheadThreads(unsigned count) { helpers_ = count; }
  // Ends the run at once, in the middle of its current file if need be, without the end-of-run
  // steps: for an owner that goes away. The view is not called again after the file in hand.
  void Abandon();
  // True once Execute has returned.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the thread to end.
  void WaitFor();

  std::uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

 protected:
  void Execute();

 private:
  void Run();

  std::shared_ptr<SearchView> view_;
  std::thread thread_;
  std::atomic<bool> abandon_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> bytesRead_{0};
  unsigned helpers_;
};
