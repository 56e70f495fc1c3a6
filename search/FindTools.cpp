#include "FindTools.h"

#include <sys/stat.h>

#include <boost/regex.hpp>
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
    DirectoryReader::Entry entry;
    while (reader.Next(entry)) entries.push_back(std::move(entry));
  }
  for (const auto& entry : entries) {
    if (entry.kind == DirectoryReader::Kind::File) {
      list.Append(folder + entry.name);
    } else if (entry.kind == DirectoryReader::Kind::Directory && entry.name[0] != '.') {
      const FolderId id{entry.device, entry.inode};
      bool onPath = false;
      for (const FolderId& parent : path) onPath = onPath || parent == id;
      if (onPath) continue;
      path.push_back(id);
      Walk(folder + entry.name, list, path);
      path.pop_back();
    }
  }
}

}  // namespace

void TFindTools::FindAllFiles(std::string Folder, FileList& List) {
  if (Folder.empty()) return;
  std::vector<FolderId> path;
  struct stat st;
  if (stat(Folder.c_str(), &st) == 0) path.emplace_back(st.st_dev, st.st_ino);
  Walk(std::move(Folder), List, path);
}

bool TFindTools::ContainsPattern(std::string Pattern, std::string Text) {
  const boost::regex expression("(" + Pattern + ")");
  boost::smatch match;
  return boost::regex_search(Text, match, expression);
}
