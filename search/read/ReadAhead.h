#pragma once
// Searches the files of a run ahead of the worker, in batches, on helper threads and on the
// worker itself, so that opening, reading and matching use every core and the threads hand each
// other a batch of files, not one file at a time. The worker still walks the list in order and
// makes every call on the sink itself: it cuts the files it sees coming (FileSource::Ahead) into
// batches and, for each file it reaches, takes an outcome only when it was found for the very
// path that the list holds at that index now; otherwise it searches the file itself. While a
// helper has the batch at hand, the worker searches a later one.
//
// Each thread reads its plain files through io_uring (RingReader) where the machine gains by it
// and allows it, else with system calls; files that are not plain are opened the careful way.
//
// Files on a network file system (ListedFile::networked) are bound by the answers from afar, not
// by the cores: once the list holds them, more helpers join, kNetworkReads searching threads in
// all, whatever the number of cores, each with one such file's read in flight at a time.
//
// Helpers leave to the worker what only it may decide (the expression engine runs on the
// worker's thread) and files that may never end. They never hold up the end of a run: a stop
// while the worker waits for a helper drops the helper's batch, and at the end of a run the
// helpers are let go without waiting, each with the state it uses, so one blocked in a read of a
// stalled disk finishes on its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/read/ContentReader.h"
#include "search/read/PageCacheWarmer.h"

class ContentMatcher;
class FileSource;
class MatcherFactory;
class RingReader;
class SpinLock;
class StopToken;

class ReadAhead {
 public:
  // How files are read: io_uring where the machine gains by it (a short probe of what a system
  // call costs), or either one by force. io_uring falls back to system calls where it is refused.
  enum class Reading { Chosen, Ring, Calls };

  ReadAhead(const FileSource& files, const MatcherFactory& matchers, unsigned helpers,
            std::shared_ptr<StopToken> stop, Reading reading = Reading::Chosen);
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
  // Whether the worker reads through io_uring.
  bool ReadsThroughRing() const { return own_.ring != nullptr; }

  // How many helpers the machine's cores allow beside the worker.
  static unsigned HelpersForThisMachine();
  // Whether Reading::Chosen reads through io_uring on this machine.
  static bool RingGainsHere();
  // What Reading::Chosen means in this process from now on (Chosen: the probe decides); for
  // tests that run every run one way.
  static void ChooseForThisProcess(Reading reading);

 private:
  struct Batch;
  struct Shared;
  struct Searcher {
    ContentReader reader;
    std::unique_ptr<ContentMatcher> matcher;
    std::unique_ptr<RingReader> ring;
    std::vector<std::size_t> plain;  // Start's, kept for its capacity
  };

  // A helper takes every batch, or (networkOnly) only those that hold networked files.
  static void Helper(std::shared_ptr<Shared> shared, std::unique_ptr<ContentMatcher> matcher,
                     bool ring, bool networkOnly);
  // Starts count helpers more, as many as the system gives threads and memory for.
  void AddHelpers(std::size_t count, bool ring, bool networkOnly);
  // Once the list holds networked files: the helpers that make the searching threads
  // kNetworkReads.
  void StartNetworkHelpers();
  // Opens a batch's plain files through the searcher's ring, if it has one; the cold files met
  // meanwhile count for the run.
  static void Start(Batch& batch, Searcher& searcher, Shared& shared);
  // A ring for a searcher, or nullptr where the system refuses one or there is no memory for it.
  static std::unique_ptr<RingReader> MakeRing();
  // Searches the batch's next file, as a helper (which leaves some to the worker) or the worker.
  static void SearchNext(Batch& batch, Searcher& searcher, Shared& shared, bool onWorker);
  FileOutcome SearchHere(const ListedFile& file);
  // Under the lock: makes batch the worker's own, to search file by file as the run gets there.
  void Own(const std::shared_ptr<Batch>& batch, std::unique_lock<SpinLock>& lock);
  // Under the lock: cuts the files from the end of the batches on into new batches, up to
  // kReach files ahead of index i.
  void Refill(std::size_t i);
  // Under the lock: drops every batch, from index i on the list is read anew.
  void DropAll(std::size_t i);
  // Under the lock: a batch the run is done with, kept so that its paths' and outcomes' room
  // serves a later one; a fresh batch, which is one of those where nobody holds it any more.
  void Retire(std::shared_ptr<Batch> batch);
  std::shared_ptr<Batch> FreshBatch();
  // Under the lock, at the worker's file i: tells the warmer, and gives it the paths ahead.
  void Warm(std::size_t i);

  const FileSource& files_;
  const MatcherFactory& matchers_;
  std::shared_ptr<Shared> shared_;
  Searcher own_;
  std::shared_ptr<Batch> current_;  // the batch the worker searches, part of it maybe
  std::vector<std::shared_ptr<Batch>> retired_;
  std::vector<std::thread> helpers_;
  PageCacheWarmer warmer_;
  std::size_t warmerHas_ = 0;  // the warmer has the paths of the files below this index
  std::size_t threads_ = 1;  // the worker and the helpers that started
  bool networked_ = false;  // the list has held networked files: batches are cut small
};
