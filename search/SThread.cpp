#include "SThread.h"

#include <exception>
#include <memory>

#include "../platform/AnsiCodePage.h"
#include "../platform/TextCodec.h"
#include "../platform/WideText.h"
#include "ContentReader.h"
#include "MatcherFactory.h"
#include "ReadAhead.h"
#include "SearchView.h"

std::string SearchText;
int Utf8Mode = 0;

SThread::SThread(bool CreateSuspended, std::string Text, bool IsUtf8,
                 std::shared_ptr<SearchView> view)
    : view_(std::move(view)), helpers_(ReadAhead::HelpersForThisMachine()) {
  SearchText = std::move(Text);
  Utf8Mode = IsUtf8 ? 1 : 0;
  if (!CreateSuspended) Start();
}

SThread::~SThread() {
  Abandon();
  WaitFor();
}

void SThread::Start() {
  if (!thread_.joinable() && !Finished()) thread_ = std::thread([this] { Run(); });
}

void SThread::Abandon() { abandon_.store(true, std::memory_order_relaxed); }

void SThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void SThread::Run() {
  Execute();
  finished_.store(true, std::memory_order_release);
}

void SThread::Execute() {
  // The run's own copies: a later worker's constructor may overwrite the unit's variables.
  const std::string text = SearchText;
  const bool utf8 = Utf8Mode == 1;
  static const TextCodec utf8Codec("UTF-8");
  const TextCodec& codec = utf8 ? utf8Codec : AnsiCodec();
  SearchView& view = *view_;

  std::unique_ptr<MatcherFactory> matchers;
  std::string failure;
  try {
    matchers = std::make_unique<MatcherFactory>(text, codec);
  } catch (const std::exception& error) {
    failure = error.what();
  }

  const std::size_t count = view.FileCount();
  view.SetMaximum(count > 0 ? static_cast<long long>(count) - 1 : 0);
  view.SetPosition(0);
  if (!failure.empty()) view.RunFailed(failure);

  std::string path;
  try {
    std::unique_ptr<ReadAhead> ahead;
    if (matchers) ahead = std::make_unique<ReadAhead>(view, *matchers, helpers_, abandon_, bytesRead_);
    for (std::size_t i = 0; ahead && view.FileAt(i, path); ++i) {
      if (!view.RunFlag()) break;
      const FileOutcome outcome = ahead->Search(i, path);
      if (outcome.kind == FileOutcome::Abandoned || abandon_.load(std::memory_order_relaxed))
        return;
      if (outcome.kind == FileOutcome::Skipped) view.FileSkipped(path, outcome.reason);
      // The name is read again for the report; a list cleared meanwhile ends the run.
      if (outcome.kind == FileOutcome::Match) {
        if (!view.FileAt(i, path)) break;
        view.AppendResult(path);
      }
      view.SetPosition(static_cast<long long>(i));
    }
  } catch (const std::exception& error) {
    view.RunFailed(error.what());
  }
  view.SetPosition(0);
  view.SetMaximum(0);
  view.ClearRunFlag();
}
