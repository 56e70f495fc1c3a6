#pragma once
// Searches the files of a run ahead of the worker on helper threads, so that opening, reading
// and matching use every core. The worker still walks the list in order and makes every call on
// the search view itself: it hands the files it sees coming (SearchView::FilesAhead) to the
// helpers and, for each file it reaches, takes a helper's outcome only when the helper searched
// the very path that the list holds at that index now; otherwise it searches the file itself.
// While a helper is busy with the file at hand the worker searches a later, small one. The
// expression engine runs on the worker's thread only: a helper leaves a file that holds the
// pattern's literal to the worker.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ContentReader.h"
#include "SpinLock.h"

class ContentMatcher;
class MatcherFactory;
class SearchView;

class ReadAhead {
 public:
  // abandon ends the file in hand at once, for the worker and the helpers alike; bytesRead
  // counts what every thread reads.
  ReadAhead(SearchView& view, const MatcherFactory& matchers, unsigned helpers,
            const std::atomic<bool>& abandon, std::atomic<std::uint64_t>& bytesRead);
  // Ends the helpers' files at once and waits for them.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The outcome for the file at index i, which the worker has just read from the list as path.
  FileOutcome Search(std::size_t i, const std::string& path);

  // How many helpers the machine's cores allow beside the worker.
  static unsigned HelpersForThisMachine();

 private:
  struct Job {
    std::string path;
    enum State { Queued, Taken, Done } state = Queued;
    FileOutcome outcome{FileOutcome::NoMatch, ""};
    std::exception_ptr error;  // what the search threw, thrown again to the worker
  };
  struct Searcher {
    ContentReader reader;
    std::unique_ptr<ContentMatcher> matcher;
  };

  void Helper();
  // Under the lock: the lowest queued job at or after first, or nullptr.
  Job* NextQueued(std::size_t first, std::size_t& index);
  FileOutcome SearchHere(Searcher& searcher, const std::string& path,
                         const std::atomic<bool>& stop, std::uint64_t largest = UINT64_MAX);
  // Under the lock: searches a queued job on this thread and records its outcome; a file larger
  // than largest is left queued (and false returned).
  bool Run(Searcher& searcher, std::size_t index, const std::atomic<bool>& stop,
           std::unique_lock<SpinLock>& lock, std::uint64_t largest = UINT64_MAX);
  // Under the lock: queues the files the view shows from the end of the jobs on.
  void Refill(std::unique_lock<SpinLock>& lock);
  void DropAll(std::size_t from);

  SearchView& view_;
  const MatcherFactory& matchers_;
  const std::atomic<bool>& abandon_;
  std::atomic<std::uint64_t>& bytesRead_;
  std::atomic<bool> cancel_{false};  // abandon, or the end of the run, for the helpers
  Searcher own_;

  SpinLock lock_;
  std::condition_variable_any work_;  // helpers wait for queued jobs
  std::condition_variable_any done_;  // the worker waits for a helper's job
  bool workerWaits_ = false;          // ... and is told only then
  std::deque<Job> jobs_;          // jobs_[k] is the file at index base_ + k
  std::size_t base_ = 0;
  std::size_t cursor_ = 0;        // no queued job below this index
  std::uint64_t generation_ = 0;  // changes whenever jobs are dropped
  std::size_t askAgainAt_ = 0;    // the view showed nothing ahead: ask again from this index
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};
