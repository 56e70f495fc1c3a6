#pragma once
// Takes one dropped path into the list of files to search: a folder is expanded, a file is
// appended, and a path whose attributes cannot be read is skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/StopToken.h"
#include "search/walk/FolderWalk.h"

class FileList;

// A folder of a drop whose files could not all be listed, and why (strerror's text).
struct UnreadableFolder {
  std::string path;
  std::string reason;
};

// A walk into a list of files, in the walk's order: nothing once the list has been cleared
// since `clears` (FileList::Clears).
class IntoFileList final : public WalkOutput {
 public:
  IntoFileList(FileList& list, std::uint64_t clears, std::vector<UnreadableFolder>* unreadable)
      : list_(list), clears_(clears), unreadable_(unreadable) {}
  // Counts the list's clears now.
  explicit IntoFileList(FileList& list, std::vector<UnreadableFolder>* unreadable = nullptr);
  void Files(std::string_view folder, const std::vector<std::string_view>& names,
             const std::vector<char>& kinds) override;
  void Unreadable(std::string_view folder, const std::string& reason) override;

 private:
  FileList& list_;
  const std::uint64_t clears_;
  std::vector<UnreadableFolder>* unreadable_;
};

// A stop ends the expansion before its next folder. unreadable, when given, receives the folders
// that could not be read.
void TakeDroppedItem(const std::string& path, FileList& list, const StopToken& stop = StopToken(),
                     FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock,
                     std::vector<UnreadableFolder>* unreadable = nullptr);
