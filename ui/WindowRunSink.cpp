#include "ui/WindowRunSink.h"

#include <QMetaObject>

WindowRunSink::WindowRunSink(std::shared_ptr<FileList> results, QObject* receiver)
    : results_(std::move(results)), receiver_(receiver) {}

void WindowRunSink::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

WindowRunSink::Report WindowRunSink::TakeReport() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(report_, Report());
}

void WindowRunSink::AppendResult(const std::string& path) {
  // Appended here, in run order; a clear on the UI thread falls before or after it, as it would
  // if the UI thread appended.
  results_->Append(path);
  Announce(&resultsPending_, "SearchResultsGrew");
}

void WindowRunSink::SetMaximum(long long value) {
  // The first is the run's start; a second comes right after the end's position of 0, which
  // followed no file.
  if (positionsSet_ > 0) searched_.store(searchedBefore_);
  maximum_.store(value);
  Announce(&progressPending_, "SearchProgressed");
}

void WindowRunSink::SetPosition(long long value) {
  // The first is the start's 0; every later one but the end's follows a file.
  if (positionsSet_++ > 0) searchedBefore_ = searched_.exchange(value + 1);
  position_.store(value);
  Announce(&progressPending_, "SearchProgressed");
}

void WindowRunSink::RunEnded() { Announce(nullptr, "SearchEnded"); }

void WindowRunSink::FileSkipped(const std::string& path, const std::string& reason, Skip why) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& kept = why == Skip::Undecided   ? report_.undecided
               : why == Skip::Abandoned ? report_.abandoned
                                        : report_.skipped;
  if (kept.size() < kSkippedKept) kept.emplace_back(path, reason);
  ++(why == Skip::Undecided   ? report_.undecidedCount
     : why == Skip::Abandoned ? report_.abandonedCount
                              : report_.skippedCount);
}

void WindowRunSink::RunFailed(const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (report_.failure.empty()) report_.failure = message;
}

void WindowRunSink::Announce(std::atomic<bool>* pending, const char* method) {
  if (pending && pending->exchange(true)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  QMetaObject::invokeMethod(receiver_, method, Qt::QueuedConnection);
}
