#pragma once
// Searches the files of a run ahead of the worker on helper threads, so that opening, reading
// and matching use every core. The worker still walks the list in order and makes every call on
// the sink itself: it hands the files it sees coming (FileSource::Slice) to the helpers and, for
// each file it reaches, takes a helper's outcome only when the helper searched the very path
// that the list holds at that index now; otherwise it searches the file itself. While a helper
// is busy with the file at hand the worker searches a later, small one.
//
// Helpers leave to the worker what only it may decide (the expression engine runs on the
// worker's thread) and files that do not tell their size, which may never end. They never hold
// up the end of a run: a stop while the worker waits for a helper drops the helper's file, and
// at the end of a run the helpers are let go without waiting, each with the state it uses, so
// one blocked in a read of a stalled disk finishes on its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/read/ContentReader.h"
#include "search/read/PageCacheWarmer.h"

class ContentMatcher;
class FileSource;
class MatcherFactory;
class StopToken;

class ReadAhead {
 public:
  ReadAhead(const FileSource& files, const MatcherFactory& matchers, unsigned helpers,
            std::shared_ptr<StopToken> stop);
  // Stops the helpers' files ("now") and lets the helpers go.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The outcome for the file at index i, which the worker has just read from the list as path.
  // Stopped when the run was stopped while a helper held the file.
  FileOutcome Search(std::size_t i, const std::string& path);
  // What every thread has read so far, and how many files it met outside the page cache.
  std::uint64_t BytesRead() const;
  std::uint64_t ColdFiles() const;
  // How many files the threads that warm the files ahead have opened so far.
  std::uint64_t WarmedFiles() const { return warmer_.WarmedFiles(); }

  // How many helpers the machine's cores allow beside the worker.
  static unsigned HelpersForThisMachine();

 private:
  struct Shared;
  struct Searcher {
    ContentReader reader;
    std::unique_ptr<ContentMatcher> matcher;
  };

  static void Helper(std::shared_ptr<Shared> shared, std::unique_ptr<ContentMatcher> matcher);
  FileOutcome SearchHere(const std::string& path);
  // Under the lock, at the worker's file i: tells the warmer, and gives it the paths ahead.
  void Warm(std::size_t i);
  // Under the lock: drops every job, from index i on the list is read anew.
  void DropAll(std::size_t i);
  // Searches a later queued job while a helper has the file at hand; false when none was taken.
  bool SearchAhead(std::size_t i);
  void Refill();

  const FileSource& files_;
  std::shared_ptr<Shared> shared_;
  Searcher own_;
  std::vector<std::thread> helpers_;
  PageCacheWarmer warmer_;
  std::size_t warmerHas_ = 0;  // the warmer has the paths of the jobs below this index
};
