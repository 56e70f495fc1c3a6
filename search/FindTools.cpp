/*
 * Thin adapters: the walk overloads wrap the list in an IntoFileList for WalkFolder to fill, and
 * the pattern test calls Boost directly.
 */
#include "search/FindTools.h"

#include <boost/regex.hpp>
#include <utility>

#include "search/StopToken.h"
#include "search/walk/DroppedItem.h"
#include "search/walk/FolderWalk.h"

void TFindTools::FindAllFiles(std::string Folder, FileList& List) {
  // Delegates, so both overloads share one walk path.
  FindAllFiles(std::move(Folder), List, StopToken());
}

void TFindTools::FindAllFiles(std::string Folder, FileList& List, const StopToken& Stop) {
  IntoFileList into(List);
  WalkFolder(std::move(Folder), into, Stop);
}

bool TFindTools::ContainsPattern(std::string Pattern, std::string Text) {
  const boost::regex expression("(" + Pattern + ")");
  boost::smatch match;
  return boost::regex_search(Text, match, expression);
}
