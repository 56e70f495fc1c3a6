#pragma once
// A search view without a window: a list that lets a test act as the user would just before the
// run reads an item, and a sink that records what the run reports, both in one log, in order.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "search/FileList.h"
#include "search/SearchView.h"

class RecordingSearchView final : public FileSource,
                                  public RunSink,
                                  public std::enable_shared_from_this<RecordingSearchView> {
 public:
  FileList files;
  // Called with the index before each At answers.
  std::function<void(std::size_t)> beforeFileAt;

  SearchView View() { return {shared_from_this(), shared_from_this()}; }

  std::size_t Count() const override { return files.Count(); }
  bool At(std::size_t i, std::string& path) const override {
    if (beforeFileAt) beforeFileAt(i);
    const bool ok = files.At(i, path);
    Record("file " + std::to_string(i) + (ok ? "" : " none"));
    return ok;
  }
  void Ahead(std::size_t first, std::size_t max, std::vector<ListedFile>& out) const override {
    files.Ahead(first, max, out);
  }
  Awaited AwaitItem(std::size_t i, std::chrono::milliseconds wait) const override {
    return files.AwaitItem(i, wait);
  }

  void AppendResult(const std::string& path) override { Record("result " + path); }
  void SetMaximum(long long value) override { Record("max " + std::to_string(value)); }
  void SetPosition(long long value) override { Record("pos " + std::to_string(value)); }
  void RunEnded() override { Record("end"); }
  // Unreadable and undecided files as "skip" (the window's tests tell them apart); a file whose
  // read was let go at a stop as "abandoned".
  void FileSkipped(const std::string& path, const std::string& reason, Skip why) override {
    Record((why == Skip::Abandoned ? "abandoned " : "skip ") + path + ": " + reason);
  }
  void RunFailed(const std::string& message) override { Record("failed " + message); }

  // Everything, the list's reads ("file i") included.
  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // What the run reported.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const std::string& event : Log())
      if (event.rfind("file ", 0) != 0) out.push_back(event);
    return out;
  }
  // Only the events that start with the given word.
  std::vector<std::string> Events(const std::string& word) const {
    std::vector<std::string> out;
    for (const std::string& event : Events())
      if (event.rfind(word + " ", 0) == 0) out.push_back(event.substr(word.size() + 1));
    return out;
  }

 private:
  void Record(std::string event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  mutable std::vector<std::string> events_;
};
