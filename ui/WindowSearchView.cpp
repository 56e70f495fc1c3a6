#include "WindowSearchView.h"

#include <QMetaObject>

WindowSearchView::WindowSearchView(std::shared_ptr<FileList> files,
                                   std::shared_ptr<FileList> results, QObject* receiver)
    : files_(std::move(files)), results_(std::move(results)), receiver_(receiver) {}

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

std::vector<std::string> WindowSearchView::FilesAhead(std::size_t first, std::size_t max) {
  return files_->Slice(first, max);
}

void WindowSearchView::AppendResult(const std::string& path) {
  // Appended here, in run order; a clear on the UI thread falls before or after it, as it would
  // if the UI thread appended.
  results_->Append(path);
  Announce(&resultsPending_, "SearchResultsGrew");
}

void WindowSearchView::SetMaximum(long long value) {
  maximum_.store(value);
  Announce(&progressPending_, "SearchProgressed");
}

void WindowSearchView::SetPosition(long long value) {
  position_.store(value);
  Announce(&progressPending_, "SearchProgressed");
}

bool WindowSearchView::RunFlag() { return runFlag_.load(); }

void WindowSearchView::ClearRunFlag() {
  runFlag_.store(false);
  Announce(nullptr, "SearchEnded");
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

void WindowSearchView::Announce(std::atomic<bool>* pending, const char* method) {
  if (pending && pending->exchange(true)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  QMetaObject::invokeMethod(receiver_, method, Qt::QueuedConnection);
}
