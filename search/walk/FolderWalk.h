#pragma once
// The walk behind folder expansion: every regular file beneath a folder (links followed), depth
// first in the file system's order, each real folder once (by the first route that reaches it),
// dot folders left out, paths of any length.
#include <string>
#include <string_view>
#include <vector>

class StopToken;

enum class FolderReadAheadUse {
  WhenReadsBlock,  // read folders ahead on threads once the walk is seen waiting for the disk
  Never,
  Always,
};

// Where a walk puts what it finds, in the walk's order, on the walk's thread.
class WalkOutput {
 public:
  virtual ~WalkOutput() = default;
  // The files of folder (its path, "/" at its end) met before its next subfolder, in order, and
  // for each what the walk saw of it (FileKind).
  virtual void Files(std::string_view folder, const std::vector<std::string_view>& names,
                     const std::vector<char>& kinds) = 0;
  // A folder whose files could not all be listed, and the system's reason (UTF-8 or the
  // locale's character set, as strerror gives it). What was listed of it is listed.
  virtual void Unreadable(std::string_view folder, const std::string& reason) = 0;
};

// Walks folder into out. A stop (either level) ends the walk before its next folder.
void WalkFolder(std::string folder, WalkOutput& out, const StopToken& stop,
                FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock);
