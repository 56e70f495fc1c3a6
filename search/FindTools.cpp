#include "search/FindTools.h"

#include <boost/regex.hpp>
#include <utility>

#include "search/walk/FolderWalk.h"

void TFindTools::FindAllFiles(std::string Folder, FileList& List) {
  WalkFolder(std::move(Folder), List, nullptr);
}

void TFindTools::FindAllFiles(std::string Folder, FileList& List,
                              const std::function<bool()>& KeepGoing) {
  WalkFolder(std::move(Folder), List, KeepGoing);
}

bool TFindTools::ContainsPattern(std::string Pattern, std::string Text) {
  const boost::regex expression("(" + Pattern + ")");
  boost::smatch match;
  return boost::regex_search(Text, match, expression);
}
