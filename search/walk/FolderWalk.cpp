#include "search/walk/FolderWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/FileOpener.h"
#include "search/FileList.h"
#include "platform/ThreadWaits.h"
#include "search/walk/FolderRead.h"
#include "search/walk/FolderReadAhead.h"

namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(std::uint64_t(id.first) * 0x9E3779B97F4A7C15ull ^ id.second);
  }
};

// Folders the walk itself holds open at once. Each is opened from its parent's handle, so paths
// of any length are walked; a tree deeper than this closes its upper folders and opens them
// again on the way back, instead of running the process out of handles.
constexpr std::size_t kHeldFolders = 64;

// Reading ahead: reads in flight (more threads only fight over the disk's queue), folders read
// but not yet walked, and of those the ones held open for their subfolders.
constexpr unsigned kReadAheadThreads = 8;
constexpr std::size_t kReadAheadWindow = 4096;
constexpr std::size_t kReadAheadHandles = 256;

// The walk goes wide when, of this many folders read by itself, at least kWaitsEnough made it
// wait (a voluntary switch of its thread: the disk). A warm tree never waits; a cold one from
// its first folders on. It goes back to reading alone when the threads' reads seldom wait.
constexpr int kFoldersWatched = 32;
constexpr std::int64_t kWaitsEnough = 8;

// One drop's walk. Every real folder (device, inode) is walked once, by the first route that
// reaches it: a link graph costs what the real tree costs, and a loop ends by itself.
class Walker {
 public:
  Walker(FileList& list, const std::function<bool()>& keepGoing, FolderReadAheadUse use)
      : list_(list), keepGoing_(keepGoing), use_(use) {
    if (use_ == FolderReadAheadUse::Always) GoWide();
  }

  void Walk(std::string folder) {
    if (folder.back() != '/') folder += '/';
    path_ = std::move(folder);
    Enter(ReadOpenFolder(OpenAnyLength(path_, kFolderFlags)));
  }

 private:
  struct Level {
    std::shared_ptr<const FolderHandle> folder;  // null while closed to spare handles
    std::size_t end;  // the folder's path text is path_'s first `end` bytes, "/" included
    FolderId id;
  };

  // path_ names the folder read, with a "/" at its end; place_ is its place in the walk.
  void Enter(FolderRead read) {
    if (!read.ok) return;
    if (stopped_ || (keepGoing_ && !keepGoing_())) {
      stopped_ = true;
      return;
    }
    if (!visited_.insert(read.id).second) return;
    if (ahead_ && !read.subfoldersAsked) ahead_->Ask(place_, read);
    levels_.push_back({std::move(read.folder), path_.size(), read.id});
    if (levels_.back().folder) ++held_;
    const std::size_t level = levels_.size() - 1;
    Spare(level);
    // The files met before a subfolder go to the list together, ahead of the subfolder's.
    std::vector<std::string_view> files;
    place_.push_back(0);
    for (const auto& entry : read.entries) {
      if (stopped_) break;
      if (entry.kind == DirectoryReader::Kind::File) {
        files.push_back(entry.name);
      } else if (entry.kind == DirectoryReader::Kind::Directory && entry.name[0] != '.') {
        list_.AppendInFolder(path_, files);
        files.clear();
        FolderRead child = ReadChild(level, entry.name);
        path_ += entry.name;
        path_ += '/';
        Enter(std::move(child));
        path_.resize(levels_[level].end);
        ++place_.back();
      }
    }
    place_.pop_back();
    list_.AppendInFolder(path_, files);
    if (levels_.back().folder) --held_;
    levels_.pop_back();
  }

  FolderRead ReadChild(std::size_t level, const std::string& name) {
    if (ahead_) {
      std::optional<FolderRead> read = ahead_->Take(place_);
      if (use_ == FolderReadAheadUse::WhenReadsBlock && ahead_->ReadsSeldomWait()) GoNarrow();
      if (read) return std::move(*read);
    }
    if (!levels_[level].folder && !Reopen(level)) return {};
    if (!ahead_ && use_ == FolderReadAheadUse::WhenReadsBlock) {
      if (watched_ == 0) waitsBefore_ = WaitsOfThisThread();
      if (++watched_ == kFoldersWatched) {
        watched_ = 0;
        // Counted over the previous reads and this one's predecessors; what the list took
        // meanwhile is memory work and does not wait.
        if (WaitsOfThisThread() - waitsBefore_ >= kWaitsEnough) GoWide();
      }
    }
    return ReadFolder(levels_[level].folder->fd(), name);
  }

  void GoWide() {
    ahead_ = std::make_unique<FolderReadAhead>(kReadAheadThreads, kReadAheadWindow,
                                               kReadAheadHandles);
  }
  void GoNarrow() {
    ahead_.reset();
    watched_ = 0;
  }

  // Opens a folder of the current path again, from its parent's handle, and makes sure it is
  // still the folder that was walked.
  bool Reopen(std::size_t level) {
    Level& l = levels_[level];
    int fd;
    if (level == 0) {
      fd = OpenAnyLength(path_.substr(0, l.end), kFolderFlags);
    } else {
      if (!levels_[level - 1].folder && !Reopen(level - 1)) return false;
      const std::size_t from = levels_[level - 1].end;
      const std::string name = path_.substr(from, l.end - 1 - from);
      fd = openat(levels_[level - 1].folder->fd(), name.c_str(), kFolderFlags);
    }
    if (fd < 0) return false;
    auto folder = std::make_shared<const FolderHandle>(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || FolderId(st.st_dev, st.st_ino) != l.id) return false;
    l.folder = std::move(folder);
    ++held_;
    Spare(level);
    return true;
  }

  // Lets go of the uppermost held folders, never the one in use.
  void Spare(std::size_t inUse) {
    for (std::size_t i = 0; held_ > kHeldFolders && i < levels_.size(); ++i) {
      if (i == inUse || !levels_[i].folder) continue;
      levels_[i].folder.reset();
      --held_;
    }
  }

  FileList& list_;
  const std::function<bool()>& keepGoing_;
  const FolderReadAheadUse use_;
  bool stopped_ = false;
  std::string path_;
  FolderPlace place_;
  std::vector<Level> levels_;
  std::size_t held_ = 0;
  std::unordered_set<FolderId, FolderIdHash> visited_;
  int watched_ = 0;
  std::int64_t waitsBefore_ = 0;
  // Last: its threads end before the folders they read from are let go.
  std::unique_ptr<FolderReadAhead> ahead_;
};

}  // namespace

void WalkFolder(std::string folder, FileList& list, const std::function<bool()>& keepGoing,
                FolderReadAheadUse readAhead) {
  if (folder.empty()) return;
  Walker(list, keepGoing, readAhead).Walk(std::move(folder));
}
