#pragma once
// The window's side of a search run's output: LISTB's results, JDT's progress and the end of the
// run, for one run. The worker appends to LISTB's list directly (it is thread-safe); what the
// widgets must show is announced to the window on the UI thread, coalesced: at most one pending
// "results grew" and one pending progress update at a time. Once the window closes, nothing is
// announced any more.
//
// The announcements are queued calls, by name and without arguments, of these invokable methods
// of the receiver: SearchResultsGrew(), SearchProgressed(), SearchEnded(). They carry no data
// from the worker's thread; the window then reads it here.
#include <QObject>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "search/FileList.h"
#include "search/RunSink.h"

class WindowRunSink final : public RunSink {
 public:
  // What the run could not do, collected for the report at its end.
  struct Report {
    // Path and reason, the first few of each kind, and how many there were.
    std::vector<std::pair<std::string, std::string>> skipped;    // could not be read
    std::size_t skippedCount = 0;
    std::vector<std::pair<std::string, std::string>> undecided;  // read, the engine gave up
    std::size_t undecidedCount = 0;
    std::vector<std::pair<std::string, std::string>> abandoned;  // a read let go at the stop
    std::size_t abandonedCount = 0;
    std::string failure;  // the error that ended the run, if any (UTF-8)
  };
  static constexpr std::size_t kSkippedKept = 20;

  // receiver lives on the UI thread and calls Close() before it goes.
  WindowRunSink(std::shared_ptr<FileList> results, QObject* receiver);

  // UI thread.
  void Close();
  // Called when an announcement arrives, before the state it announces is read: a change after
  // this point is announced again.
  void ResultsAnnounced() { resultsPending_.store(false); }
  void ProgressAnnounced() { progressPending_.store(false); }
  long long Maximum() const { return maximum_.load(); }
  long long Position() const { return position_.load(); }
  // How many files the run has searched so far: the worker sets the position to each file's
  // index once it is done with it, between a position of 0 at the start and one at the end.
  long long Searched() const { return searched_.load(); }
  Report TakeReport();

  // Worker thread.
  void AppendResult(const std::string& path) override;
  void SetMaximum(long long value) override;
  void SetPosition(long long value) override;
  void RunEnded() override;
  void FileSkipped(const std::string& path, const std::string& reason, Skip why) override;
  void RunFailed(const std::string& message) override;

 private:
  // Queues a call of the receiver's method unless the window has closed. pending, when given, is
  // set until the receiver has taken the announcement, and no second one is queued meanwhile.
  void Announce(std::atomic<bool>* pending, const char* method);

  const std::shared_ptr<FileList> results_;
  QObject* const receiver_;

  std::atomic<long long> maximum_{0};
  std::atomic<long long> position_{0};
  std::atomic<long long> searched_{0};
  long long positionsSet_ = 0;      // worker thread
  long long searchedBefore_ = 0;    // worker thread: before the last position was set
  std::atomic<bool> resultsPending_{false};
  std::atomic<bool> progressPending_{false};

  std::mutex mutex_;  // guards closed_ against the receiver's end, and the report
  bool closed_ = false;
  Report report_;
};
