#include "search/walk/DroppedItem.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/FileOpener.h"
#include "search/FileList.h"

IntoFileList::IntoFileList(FileList& list, std::vector<UnreadableFolder>* unreadable)
    : IntoFileList(list, list.Clears(), unreadable) {}

void IntoFileList::Files(std::string_view folder, const std::vector<std::string_view>& names,
                         const std::vector<char>& kinds) {
  list_.AppendInFolderSince(clears_, folder, names, &kinds);
}

void IntoFileList::Unreadable(std::string_view folder, const std::string& reason) {
  if (unreadable_) unreadable_->push_back({std::string(folder), reason});
}

void TakeDroppedItem(const std::string& path, FileList& list, const StopToken& stop,
                     FolderReadAheadUse readAhead, std::vector<UnreadableFolder>* unreadable) {
  // Counted before the stop is looked at: a clear comes after its stop.
  const std::uint64_t clears = list.Clears();
  if (stop.AfterFile()) return;
  struct stat st;
  if (StatAnyLength(path, st) != 0) return;
  IntoFileList into(list, clears, unreadable);
  if (S_ISDIR(st.st_mode)) {
    WalkFolder(path, into, stop, readAhead);
  } else {
    const std::size_t slash = path.rfind('/') + 1;  // npos + 1: no folder
    // A dropped file is looked at when it is opened: it may be anything a path names.
    into.Files(std::string_view(path).substr(0, slash), {std::string_view(path).substr(slash)},
               {kOtherFile});
  }
}
