#include "search/SThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <exception>
#include <memory>

#include "platform/ThreadWaits.h"
#include "search/read/ContentReader.h"
#include "search/FileSource.h"
#include "search/match/MatcherFactory.h"
#include "search/read/ReadAhead.h"
#include "search/read/ReaderThread.h"

std::string SearchText;
int Utf8Mode = 0;

namespace {

// How long the run waits at a time for a drop still being walked into the list before it looks
// at the run flag again.
constexpr std::chrono::milliseconds kGrowingListWait(20);

// Plans whose thread has not ended, with what they hold let go.
std::atomic<int> plansRunning{0};
// Runs let go by their owner whose thread has not ended.
std::atomic<int> runsLetGo{0};

// Reads item i anew. At the end of the list the run waits while a drop is still being walked
// into it: the dropped files are searched too, as if the walk had been done first.
bool ItemToSearch(const FileSource& files, std::size_t i, std::string& path, const StopToken& stop) {
  if (files.At(i, path)) return true;
  for (;;) {
    switch (files.AwaitItem(i, kGrowingListWait)) {
      case FileSource::Awaited::Here:
        return files.At(i, path);
      case FileSource::Awaited::Never:
        return false;
      case FileSource::Awaited::NotYet:
        if (stop.AfterFile()) return false;
        break;
    }
  }
}

// The run's matchers, planned on a thread of their own: an engine may take long over a pattern,
// or never finish (a defect of the library), and a stop must not wait for it. A plan a stopped
// run let go ends on its own, holding what it uses.
struct Planning {
  std::shared_ptr<const Query> query;
  std::shared_ptr<const StopToken> stop;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::unique_ptr<MatcherFactory> matchers;
  std::string failure;
};

void Plan(const std::shared_ptr<Planning>& planning) {
  std::unique_ptr<MatcherFactory> matchers;
  std::string failure;
  try {
    matchers = std::make_unique<MatcherFactory>(*planning->query, planning->stop.get());
  } catch (const std::exception& error) {
    // The engine's message may quote the text, in the run's encoding.
    failure = planning->query->Shown(error.what());
  }
  std::lock_guard<std::mutex> lock(planning->mutex);
  planning->matchers = std::move(matchers);
  planning->failure = std::move(failure);
  planning->done = true;
  planning->ended.notify_all();
}

}  // namespace

// False when a stop came first.
bool SThread::Planned(State& state, std::unique_ptr<MatcherFactory>& matchers,
                      std::string& failure) {
  auto planning = std::make_shared<Planning>();
  planning->query = state.query;
  planning->stop = state.stop;
  plansRunning.fetch_add(1, std::memory_order_relaxed);
  std::thread planner;
  try {
    planner = std::thread([planning]() mutable {
      Plan(planning);
      planning.reset();  // a plan let go is destroyed here, on its own thread
      plansRunning.fetch_sub(1, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // No thread for it: planned here, where a stop waits for the engine.
    Plan(planning);
    plansRunning.fetch_sub(1, std::memory_order_release);
  }
  std::unique_lock<std::mutex> lock(planning->mutex);
  while (!planning->done) {
    planning->ended.wait_for(lock, kGrowingListWait);
    if (!planning->done && state.stop->AfterFile()) {
      planner.detach();
      return false;
    }
  }
  matchers = std::move(planning->matchers);
  failure = std::move(planning->failure);
  lock.unlock();
  if (planner.joinable()) planner.join();  // it has only to let go of its share
  return true;
}

bool SThread::PlansLeftRunning() { return plansRunning.load(std::memory_order_acquire) > 0; }

bool SThread::ReadsLeftRunning() { return ReaderThread::LeftRunning(); }
int SThread::RunsLeftRunning() { return runsLetGo.load(std::memory_order_acquire); }

SThread::SThread(bool CreateSuspended, std::shared_ptr<const Query> query, SearchView view)
    : state_(std::make_shared<State>()), helpers_(ReadAhead::HelpersForThisMachine()) {
  SearchText = query->Text();
  Utf8Mode = query->Utf8() ? 1 : 0;
  state_->query = std::move(query);
  state_->view = std::move(view);
  if (!CreateSuspended) Start();
}

SThread::~SThread() {
  Stop(StopToken::Level::Now);
  WaitFor();
}

void SThread::Start() {
  if (thread_.joinable() || Finished()) return;
  try {
    thread_ = std::thread([state = state_, helpers = helpers_, reading = reading_] {
      try {
        Execute(*state, helpers, reading);
      } catch (const std::exception& error) {
        Failed(*state, error);
      }
      state->finished.store(true, std::memory_order_release);
      if (state->phase.exchange(kEnded) == kLetGo) runsLetGo.fetch_sub(1, std::memory_order_release);
    });
  } catch (const std::system_error& error) {
    // Nothing can run: the run ends here, and says why.
    Failed(*state_, error);
    state_->finished.store(true, std::memory_order_release);
  }
}

std::string SThread::Why(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "out of memory";
  if (dynamic_cast<const std::system_error*>(&error))
    return std::string("the system gives no thread for the search: ") + error.what();
  return error.what();
}

void SThread::Failed(State& state, const std::exception& error) {
  try {
    RunSink& sink = *state.view.sink;
    sink.RunFailed(Why(error));
    sink.SetPosition(0);
    sink.SetMaximum(0);
    sink.RunEnded();
  } catch (const std::exception&) {
    // Not even that could be said: the run ends without its end-of-run steps.
  }
}

void SThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

bool SThread::Abandon(std::chrono::milliseconds wait) {
  Stop(StopToken::Level::Now);
  if (AwaitFlag(state_->finished, wait)) {
    WaitFor();
    return true;
  }
  if (thread_.joinable()) {
    runsLetGo.fetch_add(1, std::memory_order_relaxed);
    if (state_->phase.exchange(kLetGo) == kEnded) runsLetGo.fetch_sub(1, std::memory_order_release);
    thread_.detach();
  }
  return false;
}

void SThread::Execute(State& state, unsigned helpers, ReadAhead::Reading reading) {
  const FileSource& files = *state.view.files;
  RunSink& sink = *state.view.sink;
  const StopToken& stop = *state.stop;

  std::unique_ptr<MatcherFactory> matchers;
  std::string failure;
  if (!Planned(state, matchers, failure) && stop.Now()) return;

  const std::size_t count = files.Count();
  sink.SetMaximum(count > 0 ? static_cast<long long>(count) - 1 : 0);
  sink.SetPosition(0);
  if (matchers) {
    std::string path;
    try {
      ReadAhead ahead(files, *matchers, helpers, state.stop, reading);
      state.ring.store(ahead.ReadsThroughRing(), std::memory_order_relaxed);
      for (std::size_t i = 0;; ++i) {
        const bool more = ItemToSearch(files, i, path, stop);
        if (stop.Now()) return;  // the owner has gone: no end-of-run steps
        if (!more) break;
        if (stop.AfterFile()) break;
        const FileOutcome outcome = ahead.Search(i, path);
        state.bytesRead.store(ahead.BytesRead(), std::memory_order_relaxed);
        state.coldFiles.store(ahead.ColdFiles(), std::memory_order_relaxed);
        state.warmedFiles.store(ahead.WarmedFiles(), std::memory_order_relaxed);
        if (stop.Now()) return;  // the owner has gone: no end-of-run steps
        if (outcome.verdict == Verdict::Stopped) break;
        // Let go at the stop, still waiting for the file system: the run ends, naming it.
        if (outcome.verdict == Verdict::Abandoned) {
          sink.FileSkipped(path, outcome.reason, RunSink::Skip::Abandoned);
          break;
        }
        if (outcome.verdict == Verdict::GaveUp || outcome.verdict == Verdict::Unreadable)
          sink.FileSkipped(path, outcome.reason,
                           outcome.verdict == Verdict::GaveUp ? RunSink::Skip::Undecided
                                                              : RunSink::Skip::Unreadable);
        // The name is read again for the report; a list cleared meanwhile ends the run.
        if (outcome.verdict == Verdict::Match) {
          if (!files.At(i, path)) break;
          sink.AppendResult(path);
        }
        sink.SetPosition(static_cast<long long>(i));
      }
    } catch (const std::exception& error) {
      failure = Why(error);
    }
  }
  if (!failure.empty()) sink.RunFailed(failure);
  sink.SetPosition(0);
  sink.SetMaximum(0);
  sink.RunEnded();
}
