#pragma once
// A drop taken into the list of files to search on a thread of its own, so that a folder that is
// slow to list, or never answers (a hung network share), holds up nobody: the window repaints and
// closes, a run searches what is listed so far. The dropped paths are taken in the order given,
// exactly as TakeDroppedItem takes them one after another. The list counts as growing from the
// moment the walk is made until it ends (or is let go), so a run that reaches the end of the list
// meanwhile waits for the walk's files. A list cleared during the walk takes none of the files
// the walk finds after the clear.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "search/walk/DroppedItem.h"

class FileList;

class DropWalk {
 public:
  // done, when given, is called on the walk's thread once the walk has ended, unless it was
  // let go before (Abandon). Where the system gives no thread for the walk, the drop ends at
  // once, every path Unreadable with the reason, and done is called here.
  DropWalk(std::vector<std::string> paths, std::shared_ptr<FileList> list,
           FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock,
           std::function<void()> done = nullptr);
  // Stops the walk and waits for it, unless it was let go.
  ~DropWalk();
  DropWalk(const DropWalk&) = delete;
  DropWalk& operator=(const DropWalk&) = delete;

  // Ends the walk before its next folder.
  void Stop();
  void Wait();
  bool Finished() const;
  // Stops the walk and waits up to `wait` for it. A walk still inside a folder's read (which
  // nothing can interrupt) is let go to end on its own, with the state it uses, and false is
  // returned: the list stops growing now, and its done is never called.
  bool Abandon(std::chrono::milliseconds wait);
  // Walks let go that have not ended yet: each ends on its own.
  static int WalksLeftRunning();

  // The folders that could not be read; complete once the walk has ended.
  std::vector<UnreadableFolder> Unreadable() const;

 private:
  struct State;
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};
