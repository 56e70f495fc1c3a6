#pragma once
// The walk behind folder expansion, with the choice of reading folders ahead on threads.
#include <functional>
#include <string>

class FileList;

enum class FolderReadAheadUse {
  WhenReadsBlock,  // begin once the walk is seen waiting for the disk
  Never,
  Always,
};

// Appends every regular file beneath folder to list, depth first in the file system's order,
// each real folder once, dot folders left out. keepGoing, when set, is asked before each folder.
void WalkFolder(std::string folder, FileList& list, const std::function<bool()>& keepGoing,
                FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock);
