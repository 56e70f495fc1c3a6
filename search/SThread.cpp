#include "search/SThread.h"

#include <chrono>
#include <exception>
#include <memory>

#include "platform/ThreadWaits.h"
#include "search/read/ContentReader.h"
#include "search/FileSource.h"
#include "search/match/MatcherFactory.h"
#include "search/read/ReadAhead.h"

std::string SearchText;
int Utf8Mode = 0;

namespace {

// How long the run waits at a time for a drop still being walked into the list before it looks
// at the run flag again.
constexpr std::chrono::milliseconds kGrowingListWait(20);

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

}  // namespace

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
  thread_ = std::thread([state = state_, helpers = helpers_] {
    Execute(*state, helpers);
    state->finished.store(true, std::memory_order_release);
  });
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
  if (thread_.joinable()) thread_.detach();
  return false;
}

void SThread::Execute(State& state, unsigned helpers) {
  const Query& query = *state.query;
  const FileSource& files = *state.view.files;
  RunSink& sink = *state.view.sink;
  const StopToken& stop = *state.stop;

  std::unique_ptr<MatcherFactory> matchers;
  std::string failure;
  try {
    matchers = std::make_unique<MatcherFactory>(query);
  } catch (const std::exception& error) {
    // The engine's message may quote the text, in the run's encoding.
    failure = query.Shown(error.what());
  }

  const std::size_t count = files.Count();
  sink.SetMaximum(count > 0 ? static_cast<long long>(count) - 1 : 0);
  sink.SetPosition(0);
  if (matchers) {
    std::string path;
    try {
      ReadAhead ahead(files, *matchers, helpers, state.stop);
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
        if (outcome.verdict == Verdict::GaveUp || outcome.verdict == Verdict::Unreadable)
          sink.FileSkipped(path, outcome.reason);
        // The name is read again for the report; a list cleared meanwhile ends the run.
        if (outcome.verdict == Verdict::Match) {
          if (!files.At(i, path)) break;
          sink.AppendResult(path);
        }
        sink.SetPosition(static_cast<long long>(i));
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  if (!failure.empty()) sink.RunFailed(failure);
  sink.SetPosition(0);
  sink.SetMaximum(0);
  sink.RunEnded();
}
