#include "ReadAhead.h"

#include <algorithm>
#include <chrono>

#include "ContentMatcher.h"
#include "MatcherFactory.h"
#include "SearchView.h"

namespace {

// The jobs are refilled when fewer than kLow lie ahead, kBatch paths at a time.
constexpr std::size_t kLow = 256;
constexpr std::size_t kBatch = 512;
// How far ahead the worker itself searches while a helper has the file at hand, and how large a
// file it takes then: the run sees a stop only between the worker's files, so those stay short.
constexpr std::size_t kWorkerReach = 64;
constexpr std::uint64_t kWorkerLargestAhead = std::uint64_t(1) << 20;

}  // namespace

unsigned ReadAhead::HelpersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 7u) : 0;
}

ReadAhead::ReadAhead(SearchView& view, const MatcherFactory& matchers, unsigned helpers,
                     const std::atomic<bool>& abandon, std::atomic<std::uint64_t>& bytesRead)
    : view_(view),
      matchers_(matchers),
      abandon_(abandon),
      bytesRead_(bytesRead),
      own_{ContentReader(), matchers.New()} {
  for (unsigned k = 0; k < helpers; ++k) helpers_.emplace_back([this] { Helper(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<SpinLock> lock(lock_);
    stopping_ = true;
  }
  cancel_.store(true, std::memory_order_relaxed);
  work_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

FileOutcome ReadAhead::SearchHere(Searcher& searcher, const std::string& path,
                                  const std::atomic<bool>& stop, std::uint64_t largest) {
  const std::uint64_t before = searcher.reader.BytesRead();
  FileOutcome outcome = searcher.reader.Search(path, *searcher.matcher, stop, largest);
  bytesRead_.fetch_add(searcher.reader.BytesRead() - before, std::memory_order_relaxed);
  return outcome;
}

bool ReadAhead::Run(Searcher& searcher, std::size_t index, const std::atomic<bool>& stop,
                    std::unique_lock<SpinLock>& lock, std::uint64_t largest) {
  Job& job = jobs_[index - base_];
  job.state = Job::Taken;
  const std::string path = job.path;
  const std::uint64_t generation = generation_;
  lock.unlock();
  FileOutcome outcome{FileOutcome::NoMatch, ""};
  std::exception_ptr error;
  try {
    outcome = SearchHere(searcher, path, stop, largest);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  // The worker may have passed the file or dropped the jobs meanwhile.
  if (generation != generation_ || index < base_ || index >= base_ + jobs_.size()) return true;
  Job& done = jobs_[index - base_];
  if (outcome.kind == FileOutcome::Postponed) {
    done.state = Job::Queued;
    cursor_ = std::min(cursor_, index);
    return false;
  }
  done.outcome = std::move(outcome);
  done.error = error;
  done.state = Job::Done;
  if (workerWaits_) done_.notify_all();
  return true;
}

void ReadAhead::Helper() {
  Searcher searcher{ContentReader(), matchers_.New(true)};
  std::unique_lock<SpinLock> lock(lock_);
  while (!stopping_) {
    std::size_t index;
    if (!NextQueued(base_, index)) {
      work_.wait(lock);
      continue;
    }
    Run(searcher, index, cancel_, lock);
  }
}

ReadAhead::Job* ReadAhead::NextQueued(std::size_t first, std::size_t& index) {
  const std::size_t end = base_ + jobs_.size();
  const bool fromCursor = first <= cursor_;
  std::size_t k = std::max({first, cursor_, base_});
  while (k < end && jobs_[k - base_].state != Job::Queued) ++k;
  if (fromCursor) cursor_ = k;
  if (k >= end) return nullptr;
  index = k;
  return &jobs_[k - base_];
}

void ReadAhead::DropAll(std::size_t from) {
  jobs_.clear();
  base_ = cursor_ = from;
  ++generation_;
}

void ReadAhead::Refill(std::unique_lock<SpinLock>& lock) {
  const std::size_t first = base_ + jobs_.size();
  const std::uint64_t generation = generation_;
  // Only this thread changes which jobs there are, so they stay as they are meanwhile.
  lock.unlock();
  std::vector<std::string> paths = view_.FilesAhead(first, kBatch);
  lock.lock();
  if (generation != generation_) return;
  if (paths.empty()) {
    askAgainAt_ = first + kLow;
    return;
  }
  for (std::string& path : paths) {
    jobs_.emplace_back();
    jobs_.back().path = std::move(path);
  }
  work_.notify_all();
}

FileOutcome ReadAhead::Search(std::size_t i, const std::string& path) {
  if (helpers_.empty()) return SearchHere(own_, path, abandon_);

  std::unique_lock<SpinLock> lock(lock_);
  if (i < base_ || i > base_ + jobs_.size()) DropAll(i);
  while (base_ < i) {
    jobs_.pop_front();
    ++base_;
  }
  cursor_ = std::max(cursor_, base_);
  if (jobs_.size() < kLow && base_ + jobs_.size() >= askAgainAt_) Refill(lock);
  if (!jobs_.empty() && jobs_.front().path != path) {
    // The list has changed since it was read ahead: read it again from here.
    DropAll(i);
    Refill(lock);
  }
  if (jobs_.empty() || jobs_.front().path != path) {
    lock.unlock();
    return SearchHere(own_, path, abandon_);
  }

  bool helpAhead = true;
  for (;;) {
    Job& job = jobs_.front();
    if (job.state == Job::Done) {
      if (job.error) std::rethrow_exception(job.error);
      if (job.outcome.kind != FileOutcome::LeftToWorker) return job.outcome;
      lock.unlock();
      return SearchHere(own_, path, abandon_);
    }
    if (job.state == Job::Queued) {
      Run(own_, i, abandon_, lock);
      continue;
    }
    // A helper has it: search a later file meanwhile, or wait.
    std::size_t index;
    if (helpAhead && NextQueued(i + 1, index) && index < i + kWorkerReach) {
      helpAhead = Run(own_, index, abandon_, lock, kWorkerLargestAhead);
    } else {
      workerWaits_ = true;
      done_.wait_for(lock, std::chrono::milliseconds(20));
      workerWaits_ = false;
    }
    if (abandon_.load(std::memory_order_relaxed)) return {FileOutcome::Abandoned, ""};
  }
}
