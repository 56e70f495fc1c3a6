#pragma once
// The window's side of a search run: what the worker reads and writes of LISTA, LISTB, JDT and
// Button4's Enabled state, for one run. The worker reads LISTA's list and appends to LISTB's
// list directly (both are thread-safe); what the widgets must show is posted to the UI thread,
// coalesced: at most one pending "results grew" and one pending progress update at a time. Once
// the window closes, nothing is posted any more and the run flag reads cleared.
#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "search/FileList.h"
#include "search/SearchView.h"

class WindowSearchView final : public SearchView,
                               public std::enable_shared_from_this<WindowSearchView> {
 public:
  // Called on the UI thread, in the thread of the context object, while it lives.
  struct Display {
    std::function<void()> resultsGrew;
    std::function<void(long long maximum, long long position)> progressChanged;
    std::function<void()> runEnded;
  };

  // What the run could not do, collected for the report at its end.
  struct Report {
    std::vector<std::pair<std::string, std::string>> skipped;  // path and reason, the first few
    std::size_t skippedCount = 0;
    std::string failure;  // the error that ended the run, if any
  };
  static constexpr std::size_t kSkippedKept = 20;

  WindowSearchView(std::shared_ptr<FileList> files, std::shared_ptr<FileList> results,
                   QObject* context, Display display);

  // UI thread.
  void Stop() { runFlag_.store(false); }
  void Close();
  long long Maximum() const { return maximum_.load(); }
  long long Position() const { return position_.load(); }
  Report TakeReport();

  // Worker thread.
  bool FileAt(std::size_t i, std::string& path) override;
  std::size_t FileCount() override;
  void AppendResult(const std::string& path) override;
  void SetMaximum(long long value) override;
  void SetPosition(long long value) override;
  bool RunFlag() override;
  void ClearRunFlag() override;
  void FileSkipped(const std::string& path, const std::string& reason) override;
  void RunFailed(const std::string& message) override;

 private:
  // Runs deliver on the UI thread unless the window has closed. pending, when given, is
  // set while the call waits to be delivered, and no second one is posted meanwhile.
  void Post(std::atomic<bool>* pending, void (WindowSearchView::*deliver)());
  void DeliverResults();
  void DeliverProgress();
  void DeliverRunEnded();

  const std::shared_ptr<FileList> files_;
  const std::shared_ptr<FileList> results_;
  QObject* const context_;  // the window's; it closes the view before it goes
  const Display display_;

  std::atomic<bool> runFlag_{true};
  std::atomic<long long> maximum_{0};
  std::atomic<long long> position_{0};
  std::atomic<bool> resultsPending_{false};
  std::atomic<bool> progressPending_{false};

  std::mutex mutex_;  // guards closed_ against the context's end, and the report
  bool closed_ = false;
  Report report_;
};
