#include "FindTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "../platform/DirectoryReader.h"
#include "../platform/FileOpener.h"
#include "FileList.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(std::uint64_t(id.first) * 0x9E3779B97F4A7C15ull ^ id.second);
  }
};

// Folders held open at once. Each is opened from its parent's handle, so paths of any length
// are walked; a tree deeper than this closes its upper folders and opens them again on the
// way back, instead of running the process out of handles.
constexpr std::size_t kHeldFolders = 64;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One drop's walk. Every real folder (device, inode) is walked once, by the first route that
// reaches it: a link graph costs what the real tree costs, and a loop ends by itself.
class Walker {
 public:
  Walker(FileList& list, const std::function<bool()>& keepGoing)
      : list_(list), keepGoing_(keepGoing) {}

  void Walk(std::string folder) {
    if (folder.back() != '/') folder += '/';
    path_ = std::move(folder);
    Enter(OpenAnyLength(path_, kFolderFlags));
  }

 private:
  struct Level {
    int fd;            // -1 while closed to spare handles
    std::size_t end;   // the folder's path text is path_'s first `end` bytes, "/" included
    FolderId id;
  };

  // path_ names the folder open as fd, with a "/" at its end.
  void Enter(int fd) {
    if (fd < 0) return;
    if (stopped_ || (keepGoing_ && !keepGoing_())) {
      stopped_ = true;
      close(fd);
      return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
      close(fd);
      return;
    }
    // Read the folder whole before descending, so a deep tree holds one listing at a time.
    std::vector<DirectoryReader::Entry> entries;
    {
      DirectoryReader reader(fd);
      DirectoryReader::Entry entry;
      while (reader.Next(entry)) entries.push_back(std::move(entry));
    }
    levels_.push_back({fd, path_.size(), {st.st_dev, st.st_ino}});
    ++held_;
    const std::size_t level = levels_.size() - 1;
    Spare(level);
    // The files met before a subfolder go to the list together, ahead of the subfolder's.
    std::vector<std::string_view> files;
    for (const auto& entry : entries) {
      if (stopped_) break;
      if (entry.kind == DirectoryReader::Kind::File) {
        files.push_back(entry.name);
      } else if (entry.kind == DirectoryReader::Kind::Directory && entry.name[0] != '.') {
        list_.AppendInFolder(path_, files);
        files.clear();
        const int child = OpenChild(level, entry.name);
        if (child < 0) continue;
        path_ += entry.name;
        path_ += '/';
        Enter(child);
        path_.resize(levels_[level].end);
      }
    }
    list_.AppendInFolder(path_, files);
    Close(levels_.back());
    levels_.pop_back();
  }

  int OpenChild(std::size_t level, const std::string& name) {
    if (levels_[level].fd < 0 && !Reopen(level)) return -1;
    return openat(levels_[level].fd, name.c_str(), kFolderFlags);
  }

  // Opens a folder of the current path again, from its parent's handle, and makes sure it is
  // still the folder that was walked.
  bool Reopen(std::size_t level) {
    Level& l = levels_[level];
    int fd;
    if (level == 0) {
      fd = OpenAnyLength(path_.substr(0, l.end), kFolderFlags);
    } else {
      if (levels_[level - 1].fd < 0 && !Reopen(level - 1)) return false;
      const std::size_t from = levels_[level - 1].end;
      const std::string name = path_.substr(from, l.end - 1 - from);
      fd = openat(levels_[level - 1].fd, name.c_str(), kFolderFlags);
    }
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || FolderId(st.st_dev, st.st_ino) != l.id) {
      close(fd);
      return false;
    }
    l.fd = fd;
    ++held_;
    Spare(level);
    return true;
  }

  // Closes the uppermost held folders, never the one in use.
  void Spare(std::size_t inUse) {
    for (std::size_t i = 0; held_ > kHeldFolders && i < levels_.size(); ++i)
      if (i != inUse) Close(levels_[i]);
  }

  void Close(Level& l) {
    if (l.fd < 0) return;
    close(l.fd);
    l.fd = -1;
    --held_;
  }

  FileList& list_;
  const std::function<bool()>& keepGoing_;
  bool stopped_ = false;
  std::string path_;
  std::vector<Level> levels_;
  std::size_t held_ = 0;
  std::unordered_set<FolderId, FolderIdHash> visited_;
};

}  // namespace

void TFindTools::FindAllFiles(std::string Folder, FileList& List) {
  FindAllFiles(std::move(Folder), List, nullptr);
}

void TFindTools::FindAllFiles(std::string Folder, FileList& List,
                              const std::function<bool()>& KeepGoing) {
  if (Folder.empty()) return;
  Walker(List, KeepGoing).Walk(std::move(Folder));
}

bool TFindTools::ContainsPattern(std::string Pattern, std::string Text) {
  const boost::regex expression("(" + Pattern + ")");
  boost::smatch match;
  return boost::regex_search(Text, match, expression);
}
