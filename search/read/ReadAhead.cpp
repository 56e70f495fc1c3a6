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
// On a cold disk the run is bound by the disk's latency, not by the cores: this many threads
// bring the files ahead into the page cache (open, then ask for the first piece without
// reading it), at most kWarmReach files ahead of the worker.
constexpr unsigned kWarmers = 8;
// The disk counts as cold when at least kColdEnough of about kColdWindow files in a row missed
// the page cache: a warm tree with a few pages aged out of it is not worth eight threads.
constexpr std::size_t kColdWindow = 16;
constexpr std::uint64_t kColdEnough = 4;
constexpr std::size_t kWarmReach = 256;
constexpr off_t kWarmBytes = off_t(256) << 10;
// The warmers rest once fewer than kColdEnough of the last kRestWindow files they met were out
// of the page cache: past a cold patch of a warm tree they would only double the opening.
constexpr std::size_t kRestWindow = 64;

}  // namespace

struct ReadAhead::Shared {
  struct Job {
    std::string path;
    enum State { Queued, Taken, Done, ForWorker } state = Queued;
    bool notAhead = false;  // too large or of unknown size for the worker to search ahead of its turn
    FileOutcome outcome{FileOutcome::NoMatch, ""};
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

  const std::shared_ptr<StopToken> stop;
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> coldFiles{0};  // files met outside the page cache
  std::atomic<std::uint64_t> warmedFiles{0};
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
  std::size_t warmNext = 0;      // the next index to bring into the page cache
  bool warming = false;          // the disk was seen cold: the warmers run
  bool warmersStarted = false;   // ... and were started (they rest, never end, until the run ends)
  std::size_t warmMet = 0;       // files the warmers met since they last looked back
  std::size_t warmMissed = 0;    // ... and of those, the ones out of the page cache
  std::size_t coldLookAt = 0;    // the index at which the cold files are counted again
  std::uint64_t coldBefore = 0;  // ... and the count at the last look
  std::condition_variable_any warm;  // warmers wait for files ahead
};

unsigned ReadAhead::HelpersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 7u) : 0;
}

ReadAhead::ReadAhead(const FileSource& files, const MatcherFactory& matchers, unsigned helpers,
                     std::shared_ptr<StopToken> stop)
    : files_(files),
      shared_(std::make_shared<Shared>(std::move(stop))),
      own_{ContentReader(), matchers.New(MatcherFactory::Thread::Worker)} {
  for (unsigned k = 0; k < helpers; ++k)
    helpers_.emplace_back(Helper, shared_, matchers.New(MatcherFactory::Thread::Helper));
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<SpinLock> lock(shared_->lock);
    shared_->stop->Request(StopToken::Level::Now);
  }
  shared_->work.notify_all();
  shared_->warm.notify_all();
  for (std::thread& helper : helpers_) helper.detach();
}

std::uint64_t ReadAhead::ColdFiles() const {
  return shared_->coldFiles.load(std::memory_order_relaxed);
}

std::uint64_t ReadAhead::WarmedFiles() const {
  return shared_->warmedFiles.load(std::memory_order_relaxed);
}

std::uint64_t ReadAhead::BytesRead() const {
  return shared_->bytesRead.load(std::memory_order_relaxed);
}

void ReadAhead::Warmer(std::shared_ptr<Shared> shared) {
  UsePrivateFileTable();
  Shared& s = *shared;
  ContentReader opener;
  std::unique_lock<SpinLock> lock(s.lock);
  while (!s.stop->Now()) {
    s.warmNext = std::max(s.warmNext, s.base);
    if (!s.warming || s.warmNext >= s.base + s.jobs.size() || s.warmNext >= s.base + kWarmReach) {
      s.warm.wait(lock);
      continue;
    }
    const std::string path = s.jobs[s.warmNext - s.base].path;
    ++s.warmNext;
    lock.unlock();
    OpenFile file;
    std::string reason;
    bool missed = false;
    if (opener.Open(path, file, reason)) {
      s.warmedFiles.fetch_add(1, std::memory_order_relaxed);
      if (!file.Cached()) {
        missed = true;
        file.WillNeed(kWarmBytes);
      }
    }
    lock.lock();
    ++s.warmMet;
    if (missed) ++s.warmMissed;
    if (s.warmMet >= kRestWindow) {
      if (s.warmMissed < kColdEnough) s.warming = false;
      s.warmMet = s.warmMissed = 0;
    }
  }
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
    Shared::Job& job = s.jobs[index - s.base];
    job.state = Shared::Job::Taken;
    const std::string path = job.path;
    const std::uint64_t generation = s.generation;
    lock.unlock();

    bool forWorker = false;
    FileOutcome outcome{FileOutcome::NoMatch, ""};
    const Shared::Counts before = Shared::CountsOf(reader);
    try {
      OpenFile file;
      std::string reason;
      if (!reader.Open(path, file, reason))
        outcome = {FileOutcome::Skipped, reason};
      else if (file.Size() == 0)
        forWorker = true;  // it may never end: only the worker's stop ends it
      else
        outcome = reader.Read(file, *matcher, *s.stop);
    } catch (...) {
      forWorker = true;  // the worker meets the error itself
    }
    s.Tally(reader, before);
    if (outcome.kind == FileOutcome::NeedsWorker) forWorker = true;

    lock.lock();
    Shared::Job* still = s.Still(index, generation);
    if (!still || outcome.kind == FileOutcome::Stopped) continue;
    still->state = forWorker ? Shared::Job::ForWorker : Shared::Job::Done;
    still->outcome = std::move(outcome);
    if (s.workerWaits) s.done.notify_all();
  }
}

FileOutcome ReadAhead::SearchHere(const std::string& path) {
  const Shared::Counts before = Shared::CountsOf(own_.reader);
  FileOutcome outcome = own_.reader.Search(path, *own_.matcher, *shared_->stop);
  shared_->Tally(own_.reader, before);
  return outcome;
}

void ReadAhead::WarmIfCold(std::size_t i) {
  Shared& s = *shared_;
  if (i < s.coldLookAt) return;
  const std::uint64_t cold = s.coldFiles.load(std::memory_order_relaxed);
  const std::uint64_t recent = cold - s.coldBefore;
  s.coldBefore = cold;
  s.coldLookAt = i + kColdWindow;
  if (s.warming || recent < kColdEnough) return;
  s.warming = true;
  if (s.warmersStarted) return;  // resting: the worker wakes them
  s.warmersStarted = true;
  for (unsigned k = 0; k < kWarmers; ++k) std::thread(Warmer, shared_).detach();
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
  Shared::Job& job = s.jobs[index - s.base];
  job.state = Shared::Job::Taken;
  const std::string path = job.path;
  const std::uint64_t generation = s.generation;
  s.lock.unlock();
  OpenFile file;
  std::string reason;
  FileOutcome outcome{FileOutcome::Skipped, ""};
  bool small = true;
  if (!own_.reader.Open(path, file, reason)) {
    outcome.reason = reason;
  } else if (file.Size() == 0 || file.Size() > kWorkerLargestAhead) {
    small = false;
  } else {
    const Shared::Counts before = Shared::CountsOf(own_.reader);
    outcome = own_.reader.Read(file, *own_.matcher, *s.stop);
    s.Tally(own_.reader, before);
  }
  s.lock.lock();
  Shared::Job* still = s.Still(index, generation);
  if (!still) return true;
  if (!small || outcome.kind == FileOutcome::Stopped) {
    still->state = Shared::Job::Queued;
    still->notAhead = !small;
    s.cursor = std::min(s.cursor, index);
    return !small;
  }
  still->state = Shared::Job::Done;
  still->outcome = std::move(outcome);
  return true;
}

FileOutcome ReadAhead::Search(std::size_t i, const std::string& path) {
  if (helpers_.empty()) return SearchHere(path);

  Shared& s = *shared_;
  std::unique_lock<SpinLock> lock(s.lock);
  if (i < s.base || i > s.base + s.jobs.size()) s.DropAll(i);
  while (s.base < i) {
    s.jobs.pop_front();
    ++s.base;
  }
  s.cursor = std::max(s.cursor, s.base);
  if (s.jobs.size() < kLow) Refill();
  WarmIfCold(i);
  if (s.warming) s.warm.notify_all();
  if (!s.jobs.empty() && s.jobs.front().path != path) {
    // The list has changed since it was read ahead: read it again from here.
    s.DropAll(i);
    Refill();
  }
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
    if (s.stop->AfterFile()) return {FileOutcome::Stopped, ""};
    if (!SearchAhead(i)) {
      s.workerWaits = true;
      s.done.wait_for(lock, std::chrono::milliseconds(20));
      s.workerWaits = false;
    }
  }
}
