#pragma once
// Reads the folders a walk is about to enter on a few threads of its own, so that on a disk that
// must fetch each folder the walk waits for one read at a time no more. The walk still takes
// the folders one by one in its own order; what it never takes is dropped.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/walk/FolderRead.h"

// A folder's place in the walk: the ordinals, among their parents' subfolders, of the folders on
// the way to it. Places compare in the walk's order (depth first, parents before children).
using FolderPlace = std::vector<std::uint32_t>;

class FolderReadAhead {
 public:
  // threads: reads in flight at most; window: folders read and not yet taken, at most, of
  // which handles at most hold their folder open.
  FolderReadAhead(unsigned threads, std::size_t window, std::size_t handles);
  ~FolderReadAhead();
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // Reads ahead the subfolders of the folder read at place, and theirs in turn.
  void Ask(const FolderPlace& place, const FolderRead& read);
  // The folder at place, read ahead or waited for; nothing when it was never asked for (the
  // walk reads it itself). Places before this one are never taken: what they hold is dropped.
  std::optional<FolderRead> Take(const FolderPlace& place);
  // True when, of the last reads (at least a few hundred), hardly any waited for the disk: the
  // tree is in memory and reading ahead only costs.
  bool ReadsSeldomWait();

 private:
  struct Task {
    std::shared_ptr<const FolderHandle> parent;
    std::string name;
  };

  void AskLocked(const FolderPlace& place, const FolderRead& read);
  void Work();

  const std::size_t window_;
  const std::size_t handles_;
  std::mutex mutex_;
  std::condition_variable work_;  // a task or room for one
  std::condition_variable done_;  // a read finished
  std::map<FolderPlace, Task> asked_;
  std::set<FolderPlace> reading_;
  std::map<FolderPlace, FolderRead> read_;
  std::set<FolderId> expanded_;  // real folders whose subfolders were asked for
  FolderPlace taken_;            // the walk's place: nothing before it is wanted
  std::size_t reads_ = 0, waits_ = 0;  // since the last look: reads, and those that read the disk
  std::size_t held_ = 0;               // of read_, those holding their folder open
  bool stop_ = false;
  std::vector<std::thread> threads_;
};
