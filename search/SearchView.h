#pragma once
// What a search run reads and writes of the window: the files to search, the results, the
// progress and the run flag. The worker calls these from its own thread, in run order; an
// implementation makes them safe to call from there. The window implements it with its lists,
// tests and findtext-bench without a window.
#include <cstddef>
#include <string>
#include <vector>

class SearchView {
 public:
  virtual ~SearchView() = default;

  // The count of files and the file at index i, read in one step: false when the list no longer
  // holds an item i.
  virtual bool FileAt(std::size_t i, std::string& path) = 0;
  virtual std::size_t FileCount() = 0;
  virtual void AppendResult(const std::string& path) = 0;
  virtual void SetMaximum(long long value) = 0;
  virtual void SetPosition(long long value) = 0;
  virtual bool RunFlag() = 0;
  virtual void ClearRunFlag() = 0;

  // A listed file that could not be searched; the run goes on without it.
  virtual void FileSkipped(const std::string& path, const std::string& reason) = 0;
  // The error that ended the run before its files were searched (a pattern the engine rejects).
  virtual void RunFailed(const std::string& message) = 0;

  // Up to max paths from index first on, as the list holds them now: files the run will reach
  // later, which helper threads search ahead of it. Only a hint: the run still reads every file
  // with FileAt when it gets there, and uses what was searched ahead only when the path is the
  // same. Called from the worker's thread between its other calls; an empty answer (the
  // default) means nothing is searched ahead.
  virtual std::vector<std::string> FilesAhead(std::size_t first, std::size_t max) {
    (void)first;
    (void)max;
    return {};
  }
};
