#include "WindowSearchView.h"

#include <QMetaObject>

WindowSearchView::WindowSearchView(std::shared_ptr<FileList> files,
                                   std::shared_ptr<FileList> results, QObject* context,
                                   Display display)
    : files_(std::move(files)),
      results_(std::move(results)),
      context_(context),
      display_(std::move(display)) {}

void WindowSearchView::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  runFlag_.store(false);
}

WindowSearchView::Report WindowSearchView::TakeReport() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(report_, Report());
}

bool WindowSearchView::FileAt(std::size_t i, std::string& path) { return files_->At(i, path); }

std::size_t WindowSearchView::FileCount() { return files_->Count(); }

void WindowSearchView::AppendResult(const std::string& path) {
  // Appended here, in run order; a clear on the UI thread falls before or after it, as it would
  // if the UI thread appended.
  results_->Append(path);
  Post(&resultsPending_, &WindowSearchView::DeliverResults);
}

void WindowSearchView::SetMaximum(long long value) {
  maximum_.store(value);
  Post(&progressPending_, &WindowSearchView::DeliverProgress);
}

void WindowSearchView::SetPosition(long long value) {
  position_.store(value);
  Post(&progressPending_, &WindowSearchView::DeliverProgress);
}

bool WindowSearchView::RunFlag() { return runFlag_.load(); }

void WindowSearchView::ClearRunFlag() {
  runFlag_.store(false);
  Post(nullptr, &WindowSearchView::DeliverRunEnded);
}

void WindowSearchView::FileSkipped(const std::string& path, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (report_.skipped.size() < kSkippedKept) report_.skipped.emplace_back(path, reason);
  ++report_.skippedCount;
}

void WindowSearchView::RunFailed(const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (report_.failure.empty()) report_.failure = message;
}

void WindowSearchView::Post(std::atomic<bool>* pending, void (WindowSearchView::*deliver)()) {
  if (pending && pending->exchange(true)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  QMetaObject::invokeMethod(
      context_, [self = shared_from_this(), deliver] { ((*self).*deliver)(); },
      Qt::QueuedConnection);
}

void WindowSearchView::DeliverResults() {
  resultsPending_.store(false);
  if (closed_) return;
  display_.resultsGrew();
}

void WindowSearchView::DeliverProgress() {
  // Cleared before the values are read, so a change after this point posts again.
  progressPending_.store(false);
  if (closed_) return;
  display_.progressChanged(maximum_.load(), position_.load());
}

void WindowSearchView::DeliverRunEnded() {
  if (closed_) return;
  display_.runEnded();
}
