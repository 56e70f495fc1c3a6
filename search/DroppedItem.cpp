/*
 * Reads one path's attributes, then lets them choose between a folder walk, which keepGoing is
 * passed to, and a single append.
 */
#include "DroppedItem.h"

#include <sys/stat.h>

#include "../platform/FileOpener.h"
#include "FileList.h"
#include "FindTools.h"

void TakeDroppedItem(const std::string& path, FileList& list,
                     const std::function<bool()>& keepGoing) {
  struct stat st;
  if (StatAnyLength(path, st) != 0) return;
  if (S_ISDIR(st.st_mode))
    TFindTools().FindAllFiles(path, list, keepGoing);
  else
    list.Append(path);
}
