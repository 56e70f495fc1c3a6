#pragma once
// A search view without a window that records what a run does to it, in order.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "search/FileList.h"
#include "search/SearchView.h"

class RecordingSearchView : public SearchView {
 public:
  FileList files;
  // Called with the index before each FileAt answers: a test acts as the user would there.
  std::function<void(std::size_t)> beforeFileAt;

  bool FileAt(std::size_t i, std::string& path) override {
    if (beforeFileAt) beforeFileAt(i);
    return files.At(i, path);
  }
  std::size_t FileCount() override { return files.Count(); }
  void AppendResult(const std::string& path) override { Record("result " + path); }
  void SetMaximum(long long value) override { Record("max " + std::to_string(value)); }
  void SetPosition(long long value) override { Record("pos " + std::to_string(value)); }
  bool RunFlag() override { return runFlag; }
  void ClearRunFlag() override {
    runFlag = false;
    Record("end");
  }
  void FileSkipped(const std::string& path, const std::string& reason) override {
    Record("skip " + path + ": " + reason);
  }
  void RunFailed(const std::string& message) override { Record("failed " + message); }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Only the events that start with the given word.
  std::vector<std::string> Events(const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& event : Events())
      if (event.rfind(word + " ", 0) == 0) out.push_back(event.substr(word.size() + 1));
    return out;
  }

  std::atomic<bool> runFlag{true};

 private:
  void Record(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};
