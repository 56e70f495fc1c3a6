#pragma once
// The search worker: one run over the files of the search view, on a thread of its own.
#include <atomic>
#include <exception>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "search/Query.h"
#include "search/SearchView.h"
#include "search/StopToken.h"
#include "search/read/ReadAhead.h"

// The search text of the current run, in the run's encoding (the ANSI code page, or UTF-8 in
// UTF-8 mode), and the reading mode: 1 for UTF-8, 0 for ANSI. Each worker's constructor sets
// both from its query before its thread starts.
extern std::string SearchText;
extern int Utf8Mode;

class MatcherFactory;

class SThread {
 public:
  SThread(bool CreateSuspended, std::shared_ptr<const Query> query, SearchView view);
  // Stops a run still going on ("now") and waits for its thread.
  ~SThread();
  SThread(const SThread&) = delete;
  SThread& operator=(const SThread&) = delete;

  // Starts a worker that was created suspended.
  void Start();
  // How many helper threads search files ahead of the run; by default one fewer than the
  // machine's cores. Set it before the thread starts.
  void SetReadAheadThreads(unsigned count) { helpers_ = count; }
  // How files are read (io_uring or system calls); by default as the machine gains most. Set it
  // before the thread starts.
  void SetReading(ReadAhead::Reading reading) { reading_ = reading; }
  // Whether the run reads through io_uring: known once it has begun to read.
  bool ReadsThroughRing() const { return state_->ring.load(std::memory_order_relaxed); }

  // AfterFile ends the run before its next file, with the end-of-run steps; Now ends it in the
  // middle of its current file, without them, for an owner that goes away.
  void Stop(StopToken::Level level) { state_->stop->Request(level); }
  // True once the run has returned.
  bool Finished() const { return state_->finished.load(std::memory_order_acquire); }
  // Waits for the thread to end.
  void WaitFor();
  // Stops the run now and waits up to `wait` for it. A run stuck in a read that does not return
  // (a hung share) is let go to end on its own, with the state it uses, and false is returned;
  // the owner must not wait for it (the process may end with it still running, without its
  // static destructors: std::quick_exit).
  bool Abandon(std::chrono::milliseconds wait);
  // True while the plan of a run stopped before its pattern was compiled is still being made
  // (an engine may take long over a pattern): the process must then end as with a run let go.
  static bool PlansLeftRunning();
  // The same while a read that a stopped run let go has not answered yet (a hung share): the
  // run has ended, its reading thread has not.
  static bool ReadsLeftRunning();
  // Runs let go (Abandon returned false) that have not ended yet: each ends on its own.
  static int RunsLeftRunning();

  std::uint64_t BytesRead() const { return state_->bytesRead.load(std::memory_order_relaxed); }
  // Files the run met outside the page cache: the disk was cold for them.
  std::uint64_t ColdFiles() const { return state_->coldFiles.load(std::memory_order_relaxed); }
  // Files opened ahead of the run to bring them into the page cache (on a cold disk only).
  std::uint64_t WarmedFiles() const { return state_->warmedFiles.load(std::memory_order_relaxed); }

 private:
  // What the run's thread uses: shared with it, so that a run let go keeps it.
  struct State {
    std::shared_ptr<const Query> query;
    SearchView view;
    std::shared_ptr<StopToken> stop = std::make_shared<StopToken>();
    std::atomic<bool> finished{false};
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> coldFiles{0};
    std::atomic<std::uint64_t> warmedFiles{0};
    std::atomic<bool> ring{false};
    // Running, ended, or let go: whichever of the thread's end and Abandon comes second counts
    // a run let go out of RunsLeftRunning.
    std::atomic<int> phase{kRunning};
  };
  static constexpr int kRunning = 0, kEnded = 1, kLetGo = 2;
  static void Execute(State& state, unsigned helpers, ReadAhead::Reading reading);
  // The run's failure as the user reads it, and the run ended with it where it could not go on.
  static std::string Why(const std::exception& error);
  static void Failed(State& state, const std::exception& error);
  static bool Planned(State& state, std::unique_ptr<MatcherFactory>& matchers,
                      std::string& failure);

  std::shared_ptr<State> state_;
  std::thread thread_;
  unsigned helpers_;
  ReadAhead::Reading reading_ = ReadAhead::Reading::Chosen;
};
