#include "search/read/ReadAhead.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "platform/PrivateFileTable.h"
#include "search/FileSource.h"
#include "search/StopToken.h"
#include "search/match/ContentMatcher.h"
#include "search/match/MatcherFactory.h"
#include "search/read/RingReader.h"
#include "platform/SpinLock.h"

namespace {

// A batch is what a thread takes at a time: as many files as a ring has in flight, or fewer
// while the list holds few files ahead, so that every thread gets some of them (a drop of a few
// large files is searched by all the threads, one file each).
constexpr std::size_t kBatchFiles = RingReader::kInFlight;
// How far ahead of the worker the list is cut into batches.
constexpr std::size_t kReach = 8 * kBatchFiles;
// Searching threads while the list holds networked files: reads in flight, each waiting for its
// answer. Measured over sshfs on loopback (/usr/include, 2 cores): 16 threads of blocking calls
// read faster than 32 or 64, and than io_uring's workers; past 16 the server's and the client's
// own work is the bound.
constexpr unsigned kNetworkReads = 16;
// A batch of networked files: small, so that kReach holds a few for each thread and the worker's
// next file is seldom behind many others in one thread's batch.
constexpr std::size_t kNetworkBatchFiles = 4;
// io_uring gains where a system call costs more than this: on machines that guard each one
// (page-table isolation, return-stack filling, many virtual machines) the files' own work is
// a fraction of a run; where a call is cheap, the ring's bookkeeping eats its gain. A virtual
// machine whose calls cost 450 to 700 ns reads a warm tree a fifth faster through the ring.
constexpr double kDearSystemCallNs = 300;

}  // namespace

struct ReadAhead::Batch {
  std::size_t first = 0;  // the list's index of files[0]
  std::vector<ListedFile> files;
  std::vector<FileOutcome> outcomes;  // [0, searched)
  std::vector<char> forWorker;        // [0, searched): left to the worker by a helper
  std::size_t searched = 0;
  // Queued; a helper's, which searches it whole; the worker's, which searches it as the run
  // gets there; Done. Only the thread it is taken by touches its outcomes until it is Done.
  enum State { Queued, Helpers, Workers, Done } state = Queued;
  std::size_t End() const { return first + files.size(); }
  bool Searched() const { return searched == files.size(); }
  bool networked = false;  // holds networked files
};

struct ReadAhead::Shared {
  explicit Shared(std::shared_ptr<StopToken> token) : stop(std::move(token)) {}

  // Under the lock: the first queued batch that begins at or after index from (and holds
  // networked files, if networkOnly), or none.
  std::shared_ptr<Batch> NextQueued(std::size_t from, bool networkOnly = false) const {
    for (const std::shared_ptr<Batch>& batch : batches)
      if (batch->state == Batch::Queued && batch->first >= from &&
          (batch->networked || !networkOnly))
        return batch;
    return nullptr;
  }
  // Under the lock: the batch that holds index i, or none.
  std::shared_ptr<Batch> Holding(std::size_t i) const {
    for (const std::shared_ptr<Batch>& batch : batches)
      if (batch->first <= i && i < batch->End()) return batch;
    return nullptr;
  }

  // What a reader has read since `before`, counted for the run.
  struct Counts {
    std::uint64_t bytes, cold;
  };
  static Counts CountsOf(const ContentReader& reader) {
    return {reader.BytesRead(), reader.ColdFiles()};
  }
  void Tally(const ContentReader& reader, Counts before) {
    bytesRead.fetch_add(reader.BytesRead() - before.bytes, std::memory_order_relaxed);
    coldFiles.fetch_add(reader.ColdFiles() - before.cold, std::memory_order_relaxed);
  }

  const std::shared_ptr<StopToken> stop;
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> coldFiles{0};  // files met outside the page cache
  SpinLock lock;
  std::condition_variable_any work;  // helpers wait for queued batches
  std::condition_variable_any done;  // the worker waits for a helper's batch
  bool workerWaits = false;          // ... and is told only then
  // Consecutive batches from the worker's file on; only the worker adds or drops them.
  std::deque<std::shared_ptr<Batch>> batches;
};

unsigned ReadAhead::HelpersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 7u) : 0;
}

namespace {

std::atomic<ReadAhead::Reading> processChoice{ReadAhead::Reading::Chosen};

}  // namespace

void ReadAhead::ChooseForThisProcess(Reading reading) { processChoice.store(reading); }

bool ReadAhead::RingGainsHere() {
  static const bool gains = [] {
    // The cheapest call there is, a few dozen times in a row: what the kernel's entry and exit
    // cost. The quickest of a few rounds, since a round the thread was preempted in says nothing.
    constexpr int kRounds = 4, kCalls = 64;
    double least = 1e18;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < kCalls; ++k) syscall(SYS_getppid);
      const std::chrono::duration<double, std::nano> took =
          std::chrono::steady_clock::now() - start;
      least = std::min(least, took.count() / kCalls);
    }
    return least > kDearSystemCallNs;
  }();
  return gains;
}

ReadAhead::ReadAhead(const FileSource& files, const MatcherFactory& matchers, unsigned helpers,
                     std::shared_ptr<StopToken> stop, Reading reading)
    : files_(files),
      matchers_(matchers),
      shared_(std::make_shared<Shared>(std::move(stop))),
      own_{ContentReader(ContentReader::kDefaultChunk, ContentReader::Stalls::LetGo),
           matchers.New(MatcherFactory::Thread::Worker), nullptr, {}},
      warmer_(shared_->stop) {
  if (reading == Reading::Chosen) reading = processChoice.load();
  const bool ring = reading == Reading::Ring || (reading == Reading::Chosen && RingGainsHere());
  // The worker's buffer first: without it nothing can be read, and the run ends saying so.
  if (!own_.reader.Prepare()) throw std::bad_alloc();
  if (ring) own_.ring = MakeRing();
  AddHelpers(helpers, own_.ring != nullptr, false);
}

void ReadAhead::AddHelpers(std::size_t count, bool ring, bool networkOnly) {
  // A helper the system will not give a thread or its matcher (memory, a limit on threads) is
  // not started: the run goes on with fewer, or with the worker alone.
  try {
    for (std::size_t k = 0; k < count; ++k)
      helpers_.emplace_back(Helper, shared_, matchers_.New(MatcherFactory::Thread::Helper), ring,
                            networkOnly);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  threads_ = helpers_.size() + 1;
}

void ReadAhead::StartNetworkHelpers() {
  networked_ = true;
  // They read with system calls: a ring's open and read of a networked file go to the kernel's
  // workers, which were slower there than as many threads of blocking calls.
  if (threads_ < kNetworkReads) AddHelpers(kNetworkReads - threads_, false, true);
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

std::unique_ptr<RingReader> ReadAhead::MakeRing() {
  try {
    return RingReader::Make();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ReadAhead::Start(Batch& batch, Searcher& searcher, Shared& shared) {
  batch.outcomes.assign(batch.files.size(), FileOutcome{Verdict::Stopped, ""});
  batch.forWorker.assign(batch.files.size(), 0);
  batch.searched = 0;
  if (!searcher.ring) return;
  std::vector<std::size_t>& plain = searcher.plain;
  plain.clear();
  for (std::size_t k = 0; k < batch.files.size(); ++k)
    if (RingReader::Takes(batch.files[k])) plain.push_back(k);
  if (plain.empty()) return;
  const Shared::Counts before = Shared::CountsOf(searcher.reader);
  try {
    searcher.ring->Start(batch.files, plain, searcher.reader.FirstPiece(*searcher.matcher),
                         searcher.reader);
  } catch (const std::bad_alloc&) {
    searcher.ring.reset();  // no room for its pieces: on with system calls
  }
  shared.Tally(searcher.reader, before);
}

void ReadAhead::SearchNext(Batch& batch, Searcher& searcher, Shared& shared, bool onWorker) {
  const std::size_t k = batch.searched++;
  const ListedFile& listed = batch.files[k];
  const StopToken& stop = *shared.stop;
  const Shared::Counts before = Shared::CountsOf(searcher.reader);
  FileOutcome& outcome = batch.outcomes[k];
  try {
    // A file the ring did not open as the walk saw it goes the way of any other.
    if (searcher.ring && RingReader::Takes(listed) && searcher.ring->Opened(k)) {
      outcome = searcher.ring->Finish(batch.files, k, searcher.reader, *searcher.matcher, stop);
    } else if (onWorker) {
      outcome = searcher.reader.Search(listed, *searcher.matcher, stop);
    } else {
      OpenFile file = searcher.reader.Open(listed);
      if (!file.Ok())
        outcome = {Verdict::Unreadable, file.Reason()};
      else if (!onWorker && !file.Ends())
        batch.forWorker[k] = 1;  // it may never end: only the worker's stop ends it
      else
        outcome = searcher.reader.Read(file, *searcher.matcher, stop);
    }
  } catch (...) {
    if (onWorker) throw;
    batch.forWorker[k] = 1;  // the worker meets the error itself
  }
  // What a helper gave up on (out of memory) the worker tries again with its own.
  if (outcome.verdict == Verdict::NeedsWorker || (!onWorker && outcome.verdict == Verdict::GaveUp))
    batch.forWorker[k] = 1;
  shared.Tally(searcher.reader, before);
}

void ReadAhead::Helper(std::shared_ptr<Shared> shared, std::unique_ptr<ContentMatcher> matcher,
                       bool ring, bool networkOnly) {
  UsePrivateFileTable();
  Searcher me{ContentReader(), std::move(matcher), ring ? MakeRing() : nullptr, {}};
  // A helper that cannot have its buffer ends before it takes a batch.
  if (!me.reader.Prepare()) return;
  Shared& s = *shared;
  std::unique_lock<SpinLock> lock(s.lock);
  while (!s.stop->Now()) {
    const std::shared_ptr<Batch> batch = s.NextQueued(0, networkOnly);
    if (!batch) {
      s.work.wait(lock);
      continue;
    }
    batch->state = Batch::Helpers;
    lock.unlock();
    Start(*batch, me, s);
    while (!batch->Searched() && !s.stop->Now()) SearchNext(*batch, me, s, false);
    lock.lock();
    // Done also when the worker has dropped it meanwhile: nobody looks at it then.
    batch->state = Batch::Done;
    if (s.workerWaits) s.done.notify_all();
  }
}

FileOutcome ReadAhead::SearchHere(const ListedFile& file) {
  const Shared::Counts before = Shared::CountsOf(own_.reader);
  FileOutcome outcome = own_.reader.Search(file, *own_.matcher, *shared_->stop);
  shared_->Tally(own_.reader, before);
  return outcome;
}

void ReadAhead::Retire(std::shared_ptr<Batch> batch) {
  if (retired_.size() < 2 * kReach / kBatchFiles) retired_.push_back(std::move(batch));
}

std::shared_ptr<ReadAhead::Batch> ReadAhead::FreshBatch() {
  // A helper lets go of its batch under the lock, so one held here alone stays so.
  for (std::shared_ptr<Batch>& batch : retired_) {
    if (batch.use_count() != 1) continue;
    std::shared_ptr<Batch> fresh = std::move(batch);
    batch = std::move(retired_.back());
    retired_.pop_back();
    fresh->state = Batch::Queued;
    fresh->searched = 0;
    return fresh;
  }
  return std::make_shared<Batch>();
}

void ReadAhead::DropAll(std::size_t i) {
  for (std::shared_ptr<Batch>& batch : shared_->batches) Retire(std::move(batch));
  shared_->batches.clear();
  current_.reset();
  warmer_.Forget(i);
  warmerHas_ = i;
}

void ReadAhead::Refill(std::size_t i) {
  Shared& s = *shared_;
  std::size_t end = s.batches.empty() ? i : s.batches.back()->End();
  while (end < i + kReach) {
    std::shared_ptr<Batch> batch = FreshBatch();
    batch->first = end;
    // Only the worker changes which batches there are, so they stay as they are meanwhile.
    s.lock.unlock();
    const std::size_t count = files_.Count();
    const std::size_t ahead = count > end ? count - end : 0;
    const std::size_t size = std::clamp<std::size_t>(
        ahead / (2 * threads_), 1, networked_ ? kNetworkBatchFiles : kBatchFiles);
    files_.Ahead(end, size, batch->files);
    batch->networked = std::any_of(batch->files.begin(), batch->files.end(),
                                   [](const ListedFile& file) { return file.networked; });
    if (batch->networked && !networked_) StartNetworkHelpers();
    s.lock.lock();
    if (batch->files.empty()) {
      Retire(std::move(batch));
      return;  // the end of the list, for now: a drop may add to it
    }
    end = batch->End();
    s.batches.push_back(std::move(batch));
    s.work.notify_all();
  }
}

void ReadAhead::Warm(std::size_t i) {
  Shared& s = *shared_;
  warmer_.WorkerAt(i, s.coldFiles.load(std::memory_order_relaxed));
  if (!warmer_.Warming() || s.batches.empty() || warmerHas_ >= s.batches.back()->End()) return;
  const std::size_t first = std::max(warmerHas_, s.batches.front()->first);
  std::vector<std::string> paths;
  for (const std::shared_ptr<Batch>& batch : s.batches)
    for (std::size_t k = 0; k < batch->files.size(); ++k)
      if (batch->first + k >= first) paths.push_back(batch->files[k].path);
  warmer_.Ahead(first, paths);
  warmerHas_ = s.batches.back()->End();
}

void ReadAhead::Own(const std::shared_ptr<Batch>& batch, std::unique_lock<SpinLock>& lock) {
  batch->state = Batch::Workers;
  const std::shared_ptr<Batch> before = std::exchange(current_, batch);
  lock.unlock();
  // The ring holds one batch's files at a time: the one before is searched to its end first.
  if (before)
    while (!before->Searched()) SearchNext(*before, own_, *shared_, true);
  Start(*batch, own_, *shared_);
  lock.lock();
}

FileOutcome ReadAhead::Search(std::size_t i, const std::string& path) {
  Shared& s = *shared_;
  std::unique_lock<SpinLock> lock(s.lock);
  if (!s.batches.empty() && (i < s.batches.front()->first || i > s.batches.back()->End()))
    DropAll(i);
  while (!s.batches.empty() && s.batches.front()->End() <= i) {
    Retire(std::move(s.batches.front()));
    s.batches.pop_front();
  }
  Refill(i);
  std::shared_ptr<Batch> batch = s.Holding(i);
  if (batch && batch->files[i - batch->first].path != path) {
    // The list has changed since it was read ahead: read it again from here.
    DropAll(i);
    Refill(i);
    batch = s.Holding(i);
  }
  if (!batch || batch->files[i - batch->first].path != path) {
    lock.unlock();
    return SearchHere(ListedFile{path, false});
  }
  // Through io_uring a batch's opens and reads that wait for the disk are in flight at once on
  // the kernel's workers: threads warming the same files only compete with them (measured on a
  // cold /usr/include: slower by a fifth with 8 of them, by half with 16).
  if (!own_.ring || !RingReader::Takes(batch->files[i - batch->first])) Warm(i);
  // A batch of the worker's that the run has passed is not wanted any more.
  if (current_ && current_->End() <= i) current_.reset();
  const std::size_t k = i - batch->first;
  for (;;) {
    if (batch->state == Batch::Done) {
      if (!batch->forWorker[k] && (batch->outcomes[k].verdict != Verdict::Stopped ||
                                   s.stop->AfterFile()))
        return batch->outcomes[k];
      const ListedFile file = batch->files[k];
      lock.unlock();
      return SearchHere(file);
    }
    if (batch->state == Batch::Workers) {
      // Its files up to this one, in order; nobody else touches them.
      lock.unlock();
      while (batch->searched <= k) SearchNext(*batch, own_, s, true);
      lock.lock();
      if (batch->Searched()) {
        batch->state = Batch::Done;
        if (current_ == batch) current_.reset();
      }
      return batch->outcomes[k];
    }
    if (batch->state == Batch::Queued) {
      Own(batch, lock);
      continue;
    }
    // A helper has it: the worker searches a later batch meanwhile, a file at a time, or waits
    // for the helper. A stop drops the helper's batch.
    if (s.stop->AfterFile()) return {Verdict::Stopped, ""};
    if (current_ && !current_->Searched()) {
      const std::shared_ptr<Batch> ahead = current_;
      lock.unlock();
      SearchNext(*ahead, own_, s, true);
      lock.lock();
      continue;
    }
    const std::shared_ptr<Batch> next = s.NextQueued(batch->End());
    if (next) {
      Own(next, lock);
      continue;
    }
    s.workerWaits = true;
    s.done.wait_for(lock, std::chrono::milliseconds(20));
    s.workerWaits = false;
  }
}
