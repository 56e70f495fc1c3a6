#include "search/walk/DroppedItem.h"

#include <sys/stat.h>

#include "platform/FileOpener.h"
#include "search/FileList.h"

void TakeDroppedItem(const std::string& path, FileList& list,
                     const std::function<bool()>& keepGoing, FolderReadAheadUse readAhead) {
  struct stat st;
  if (StatAnyLength(path, st) != 0) return;
  if (S_ISDIR(st.st_mode))
    WalkFolder(path, list, keepGoing, readAhead);
  else
    list.Append(path);
}
