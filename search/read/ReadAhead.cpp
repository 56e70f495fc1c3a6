#include "search/read/ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "platform/PrivateFileTable.h"
#include "search/match/ContentMatcher.h"
#include "search/FileSource.h"
#include "search/match/MatcherFactory.h"
#include "search/read/SpinLock.h"
#include "search/StopToken.h"

namespace {

// The jobs are refilled when fewer than kLow lie ahead, kBatch paths at a time.
constexpr std::size_t kLow = 256;
constexpr std::size_t kBatch = 512;
// How far ahead the worker itself searches while a helper has the file at hand, and how large a
// file it takes then: the run sees a stop only between the worker's files, so those stay short.
constexpr std::size_t kWorkerReach = 256;
constexpr std::uint64_t kWorkerLargestAhead = std::uint64_t(1) << 20;

}  // namespace

struct ReadAhead::Shared {
  struct Job {
    std::string path;
    enum State { Queued, Taken, Done, ForWorker } state = Queued;
    bool notAhead = false;  // too large or of unknown size for the worker to search ahead of its turn
    FileOutcome outcome{Verdict::NoMatch, ""};
  };

  explicit Shared(std::shared_ptr<StopToken> token) : stop(std::move(token)) {}

  // Under the lock: the lowest queued job at or after first, or false.
  bool NextQueued(std::size_t first, std::size_t& index) {
    const std::size_t end = base + jobs.size();
    const bool fromCursor = first <= cursor;
    std::size_t k = std::max({first, cursor, base});
    while (k < end && jobs[k - base].state != Job::Queued) ++k;
    if (fromCursor) cursor = k;
    if (k >= end) return false;
    index = k;
    return true;
  }
  // Under the lock: the job at index if it is still the one taken in generation g.
  Job* Still(std::size_t index, std::uint64_t g) {
    if (g != generation || index < base || index >= base + jobs.size()) return nullptr;
    return &jobs[index - base];
  }
  void DropAll(std::size_t from) {
    jobs.clear();
    base = cursor = from;
    ++generation;
  }

  // The one hand-off of a job between threads. Under the lock: takes the queued job at index,
  // searches it with search(path) outside the lock, and gives back the job with the lock held
  // again, unless the jobs were dropped meanwhile (nullptr).
  template <typename Search>
  Job* SearchJob(std::unique_lock<SpinLock>& lock, std::size_t index, FileOutcome& outcome,
                 Search search) {
    Job& job = jobs[index - base];
    job.state = Job::Taken;
    const std::string path = job.path;
    const std::uint64_t g = generation;
    lock.unlock();
    outcome = search(path);
    lock.lock();
    return Still(index, g);
  }

  const std::shared_ptr<StopToken> stop;
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> coldFiles{0};  // files met outside the page cache
  // What a reader has read since `before`, counted for the run.
  struct Counts {
    std::uint64_t bytes, cold;
  };
  static Counts CountsOf(const ContentReader& reader) { return {reader.BytesRead(), reader.ColdFiles()}; }
  void Tally(const ContentReader& reader, Counts before) {
    bytesRead.fetch_add(reader.BytesRead() - before.bytes, std::memory_order_relaxed);
    coldFiles.fetch_add(reader.ColdFiles() - before.cold, std::memory_order_relaxed);
  }
  SpinLock lock;
  std::condition_variable_any work;  // helpers wait for queued jobs
  std::condition_variable_any done;  // the worker waits for a helper's job
  bool workerWaits = false;          // ... and is told only then
  std::deque<Job> jobs;              // jobs[k] is the file at index base + k
  std::size_t base = 0;
  std::size_t cursor = 0;        // no queued job below this index
  std::uint64_t generation = 0;  // changes whenever jobs are dropped
};

unsigned ReadAhead::HelpersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 7u) : 0;
}

ReadAhead::ReadAhead(const FileSource& files, const MatcherFactory& matchers, unsigned helpers,
                     std::shared_ptr<StopToken> stop)
    : files_(files),
      shared_(std::make_shared<Shared>(std::move(stop))),
      own_{ContentReader(), matchers.New(MatcherFactory::Thread::Worker)},
      warmer_(shared_->stop) {
  for (unsigned k = 0; k < helpers; ++k)
    helpers_.emplace_back(Helper, shared_, matchers.New(MatcherFactory::Thread::Helper));
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<SpinLock> lock(shared_->lock);
    shared_->stop->Request(StopToken::Level::Now);
  }
  shared_->work.notify_all();
  for (std::thread& helper : helpers_) helper.detach();
}

std::uint64_t ReadAhead::ColdFiles() const {
  return shared_->coldFiles.load(std::memory_order_relaxed);
}

std::uint64_t ReadAhead::BytesRead() const {
  return shared_->bytesRead.load(std::memory_order_relaxed);
}

void ReadAhead::Helper(std::shared_ptr<Shared> shared, std::unique_ptr<ContentMatcher> matcher) {
  UsePrivateFileTable();
  ContentReader reader;
  Shared& s = *shared;
  std::unique_lock<SpinLock> lock(s.lock);
  while (!s.stop->Now()) {
    std::size_t index;
    if (!s.NextQueued(s.base, index)) {
      s.work.wait(lock);
      continue;
    }
    FileOutcome outcome;
    Shared::Job* job = s.SearchJob(lock, index, outcome, [&](const std::string& path) {
      const Shared::Counts before = Shared::CountsOf(reader);
      FileOutcome found{Verdict::NeedsWorker, ""};
      try {
        OpenFile file = reader.Open(path);
        if (!file.Ok())
          found = {Verdict::Unreadable, file.Reason()};
        else if (file.Size() > 0)  // one that does not tell may never end: the worker's to stop
          found = reader.Read(file, *matcher, *s.stop);
      } catch (...) {
        found = {Verdict::NeedsWorker, ""};  // the worker meets the error itself
      }
      s.Tally(reader, before);
      return found;
    });
    if (!job || outcome.verdict == Verdict::Stopped) continue;
    job->state = outcome.verdict == Verdict::NeedsWorker ? Shared::Job::ForWorker : Shared::Job::Done;
    job->outcome = std::move(outcome);
    if (s.workerWaits) s.done.notify_all();
  }
}

FileOutcome ReadAhead::SearchHere(const std::string& path) {
  const Shared::Counts before = Shared::CountsOf(own_.reader);
  FileOutcome outcome = own_.reader.Search(path, *own_.matcher, *shared_->stop);
  shared_->Tally(own_.reader, before);
  return outcome;
}

void ReadAhead::DropAll(std::size_t i) {
  shared_->DropAll(i);
  warmer_.Forget(i);
  warmerHas_ = i;
}

void ReadAhead::Warm(std::size_t i) {
  Shared& s = *shared_;
  warmer_.WorkerAt(i, s.coldFiles.load(std::memory_order_relaxed));
  const std::size_t end = s.base + s.jobs.size();
  if (!warmer_.Warming() || warmerHas_ >= end) return;
  const std::size_t first = std::max(warmerHas_, s.base);
  std::vector<std::string> paths;
  for (std::size_t k = first; k < end; ++k) paths.push_back(s.jobs[k - s.base].path);
  warmer_.Ahead(first, paths);
  warmerHas_ = end;
}

void ReadAhead::Refill() {
  Shared& s = *shared_;
  const std::size_t first = s.base + s.jobs.size();
  // Only the worker changes which jobs there are, so they stay as they are meanwhile.
  s.lock.unlock();
  std::vector<std::string> paths = files_.Slice(first, kBatch);
  s.lock.lock();
  if (paths.empty()) return;  // the end of the list, for now: a drop may still add to it
  for (std::string& path : paths) {
    s.jobs.emplace_back();
    s.jobs.back().path = std::move(path);
  }
  s.work.notify_all();
}

bool ReadAhead::SearchAhead(std::size_t i) {
  Shared& s = *shared_;
  std::size_t index = i + 1;
  for (;; ++index) {
    if (!s.NextQueued(index, index) || index >= i + kWorkerReach) return false;
    if (!s.jobs[index - s.base].notAhead) break;
  }
  std::unique_lock<SpinLock> lock(s.lock, std::adopt_lock);
  bool small = true;
  FileOutcome outcome;
  Shared::Job* job = s.SearchJob(lock, index, outcome, [&](const std::string& path) {
    OpenFile file = own_.reader.Open(path);
    if (!file.Ok()) return FileOutcome{Verdict::Unreadable, file.Reason()};
    if (file.Size() == 0 || file.Size() > kWorkerLargestAhead) {
      small = false;
      return FileOutcome{Verdict::Stopped, ""};
    }
    const Shared::Counts before = Shared::CountsOf(own_.reader);
    FileOutcome found = own_.reader.Read(file, *own_.matcher, *s.stop);
    s.Tally(own_.reader, before);
    return found;
  });
  lock.release();  // the caller's again
  if (!job) return true;
  if (outcome.verdict == Verdict::Stopped) {
    job->state = Shared::Job::Queued;
    job->notAhead = !small;
    s.cursor = std::min(s.cursor, index);
    return !small;
  }
  job->state = Shared::Job::Done;
  job->outcome = std::move(outcome);
  return true;
}

FileOutcome ReadAhead::Search(std::size_t i, const std::string& path) {
  if (helpers_.empty()) return SearchHere(path);

  Shared& s = *shared_;
  std::unique_lock<SpinLock> lock(s.lock);
  if (i < s.base || i > s.base + s.jobs.size()) DropAll(i);
  while (s.base < i) {
    s.jobs.pop_front();
    ++s.base;
  }
  s.cursor = std::max(s.cursor, s.base);
  if (s.jobs.size() < kLow) Refill();
  if (!s.jobs.empty() && s.jobs.front().path != path) {
    // The list has changed since it was read ahead: read it again from here.
    DropAll(i);
    Refill();
  }
  Warm(i);
  if (s.jobs.empty() || s.jobs.front().path != path) {
    lock.unlock();
    return SearchHere(path);
  }

  for (;;) {
    Shared::Job& job = s.jobs.front();
    if (job.state == Shared::Job::Done) return job.outcome;
    if (job.state != Shared::Job::Taken) {
      job.state = Shared::Job::Taken;
      lock.unlock();
      return SearchHere(path);
    }
    // A helper has it: search later files meanwhile, or wait for one to be done. A helper that
    // lost its core keeps the file no longer than its time slice. A stop drops the helper's file.
    if (s.stop->AfterFile()) return {Verdict::Stopped, ""};
    if (!SearchAhead(i)) {
      s.workerWaits = true;
      s.done.wait_for(lock, std::chrono::milliseconds(20));
      s.workerWaits = false;
    }
  }
}
