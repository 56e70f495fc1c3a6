#include "FindTools.h"

#include <boost/regex.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "../platform/DirectoryReader.h"
#include "FileList.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

void Walk(std::string folder, FileList& list, std::vector<FolderId>& path) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Read the folder whole before descending, so a deep tree holds one open folder at a time.
  std::vector<DirectoryReader::Entry> entries;
  {
    DirectoryReader reader(folder);
    if (!reader.Ok()) return;
    FolderId id;
    if (reader.Identity(id.first, id.second)) {
      // A link back to a folder on the current path of the walk ends there.
      for (const FolderId& above : path)
        if (above == id) return;
    }
    path.push_back(id);
    DirectoryReader::Entry entry;
    while (reader.Next(entry)) entries.push_back(std::move(entry));
  }
  // The files met before a subfolder go to the list together, ahead of the subfolder's.
  std::vector<std::string_view> files;
  for (const auto& entry : entries) {
    if (entry.kind == DirectoryReader::Kind::File) {
      files.push_back(entry.name);
    } else if (entry.kind == DirectoryReader::Kind::Directory && entry.name[0] != '.') {
      list.AppendInFolder(folder, files);
      files.clear();
      Walk(folder + entry.name, list, path);
    }
  }
  list.AppendInFolder(folder, files);
  path.pop_back();
}

}  // namespace

void TFindTools::FindAllFiles(std::string Folder, FileList& List) {
  if (Folder.empty()) return;
  std::vector<FolderId> path;
  Walk(std::move(Folder), List, path);
}

bool TFindTools::ContainsPattern(std::string Pattern, std::string Text) {
  const boost::regex expression("(" + Pattern + ")");
  boost::smatch match;
  return boost::regex_search(Text, match, expression);
}
