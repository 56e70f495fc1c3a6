#include "search/walk/FolderWalk.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

#include "platform/FileOpener.h"
#include "platform/SystemCalls.h"
#include "platform/ThreadWaits.h"
#include "search/FileSource.h"
#include "search/StopToken.h"
#include "search/walk/FolderRead.h"
#include "search/walk/FolderReadAhead.h"

namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(std::uint64_t(id.first) * 0x9E3779B97F4A7C15ull ^ id.second);
  }
};

// Folders the walk itself holds open at once, at most. Each is opened from its parent's handle,
// so paths of any length are walked; a tree deeper than this closes its upper folders and opens
// them again on the way back, instead of running the process out of handles.
constexpr std::size_t kHeldFolders = 64;

// Reading ahead: reads in flight (more threads only fight over the disk's queue), folders read
// but not yet walked, and of those the ones held open for their subfolders, at most.
constexpr unsigned kReadAheadThreads = 8;
constexpr std::size_t kReadAheadWindow = 4096;
constexpr std::size_t kReadAheadHandles = 256;

// The walk goes wide when, over this many folders read by itself, it read at least kBlocksEnough
// blocks from the disk (about a block of 4 KiB for every fourth folder). A warm tree reads none,
// whatever else it waits for; a cold one from its first folders on. It goes back to reading
// alone when the threads' reads seldom touch the disk.
constexpr int kFoldersWatched = 32;
constexpr std::int64_t kBlocksEnough = 64;

// What the process's limit on open files leaves the walk: a quarter of it for the folders it
// holds, and as much again for reading ahead, which a limit too small for a few dozen handles
// does without. The rest is the run's and the window's.
struct HandleBudget {
  std::size_t held;
  std::size_t readAhead;  // 0: no reading ahead
};

HandleBudget BudgetOfThisProcess() {
  struct rlimit limit;
  std::size_t open = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
    open = limit.rlim_cur == RLIM_INFINITY ? kReadAheadHandles * 8 : std::size_t(limit.rlim_cur);
  const std::size_t quarter = open / 4;
  return {std::clamp<std::size_t>(quarter, 1, kHeldFolders),
          quarter >= kReadAheadThreads * 4 ? std::min(quarter, kReadAheadHandles) : 0};
}

bool OutOfHandles(int error) { return error == EMFILE || error == ENFILE; }

// One drop's walk. Every real folder (device, inode) is walked once, by the first route that
// reaches it: a link graph costs what the real tree costs, and a loop ends by itself.
class Walker {
 public:
  Walker(WalkOutput& out, const StopToken& stop, FolderReadAheadUse use)
      : out_(out), stop_(stop), use_(use), budget_(BudgetOfThisProcess()) {
    if (budget_.readAhead == 0) use_ = FolderReadAheadUse::Never;
    if (use_ == FolderReadAheadUse::Always) GoWide();
  }

  void Walk(std::string folder) {
    if (folder.back() != '/') folder += '/';
    path_ = std::move(folder);
    if (Enter(ReadOpenFolder(OpenAnyLength(path_, kFolderFlags)))) WalkEntered();
  }

 private:
  struct Level {
    std::shared_ptr<const FolderHandle> folder;  // null while closed to spare handles
    std::size_t end;  // the folder's path text is path_'s first `end` bytes, "/" included
    FolderId id;
  };
  // A folder entered and not yet left: its entries, the next to look at, and the first of the
  // files met since its last subfolder (they go out together, ahead of the next subfolder's).
  struct Entered {
    FolderRead read;
    std::size_t next = 0;
    std::size_t filesFrom = 0;
  };

  // path_ names the folder read, with a "/" at its end; place_ is its place in the walk. True
  // when the walk goes into it.
  bool Enter(FolderRead read) {
    if (read.error != 0) out_.Unreadable(path_, std::strerror(read.error));
    if (!read.ok || stop_.AfterFile()) return false;
    if (!visited_.insert(read.id).second) return false;
    // Every folder read on a network file system waits for an answer from afar, which no count
    // of blocks read from a disk tells: the walk goes wide there at once, and stays so.
    if (read.fileSystem == FileSystemKind::Network && use_ == FolderReadAheadUse::WhenReadsBlock) {
      use_ = FolderReadAheadUse::Always;
      if (!ahead_) GoWide();
    }
    if (ahead_ && !read.subfoldersAsked) ahead_->Ask(place_, read);
    levels_.push_back({std::move(read.folder), path_.size(), read.id});
    if (levels_.back().folder) ++held_;
    Spare(levels_.size() - 1, budget_.held);
    place_.push_back(0);
    entered_.push_back({std::move(read)});
    return true;
  }

  // Depth first, on a stack of its own rather than the thread's: a chain of folders as deep as
  // a disk allows is walked like any other.
  void WalkEntered() {
    while (!entered_.empty()) {
      const std::size_t level = entered_.size() - 1;
      Entered& folder = entered_.back();
      const auto& entries = folder.read.entries;
      bool wentIn = false;
      while (!wentIn && folder.next < entries.size()) {
        if (stop_.AfterFile()) break;
        const DirectoryReader::Entry& entry = entries[folder.next++];
        if (entry.kind != DirectoryReader::Kind::Directory || entry.name[0] == '.') continue;
        SendFiles(folder, folder.next - 1);
        folder.filesFrom = folder.next;
        FolderRead child = ReadChild(level, entry.name);
        path_ += entry.name;
        path_ += '/';
        wentIn = Enter(std::move(child));  // folder is not to be touched after
        if (!wentIn) Leave(level);
      }
      if (wentIn) continue;
      SendFiles(folder, folder.next);
      place_.pop_back();
      if (levels_.back().folder) --held_;
      levels_.pop_back();
      firstHeld_ = std::min(firstHeld_, levels_.size());
      entered_.pop_back();
      if (!entered_.empty()) Leave(entered_.size() - 1);
    }
  }

  // Back in the folder at level from one of its subfolders.
  void Leave(std::size_t level) {
    path_.resize(levels_[level].end);
    ++place_.back();
  }

  // The files of folder's entries from its filesFrom up to end.
  void SendFiles(const Entered& folder, std::size_t end) {
    std::vector<std::string_view> files;
    std::vector<char> kinds;
    const char regular = KindOfRegularFile(folder.read.fileSystem);
    for (std::size_t i = folder.filesFrom; i < end; ++i) {
      const DirectoryReader::Entry& entry = folder.read.entries[i];
      if (entry.kind != DirectoryReader::Kind::File) continue;
      files.push_back(entry.name);
      kinds.push_back(entry.regular ? regular : char(kOtherFile));
    }
    if (!files.empty()) out_.Files(path_, files, kinds);
  }

  FolderRead ReadChild(std::size_t level, const std::string& name) {
    if (ahead_) {
      std::optional<FolderRead> read = ahead_->Take(place_);
      if (use_ == FolderReadAheadUse::WhenReadsBlock && ahead_->ReadsSeldomWait()) GoNarrow();
      // One the threads could not open for want of handles is opened here, with fewer held.
      if (read && !OutOfHandles(read->error)) return std::move(*read);
    }
    FolderRead read;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!levels_[level].folder) {
        const int error = Reopen(level);
        if (error != 0) {
          read.error = error;
          if (OutOfHandles(error) && attempt == 0) {
            LetGoOfHandles(level);
            continue;
          }
          return read;
        }
      }
      WatchForWaits();
      read = ReadFolder(levels_[level].folder->fd(), name);
      if (!OutOfHandles(read.error) || attempt > 0) break;
      LetGoOfHandles(level);
    }
    return read;
  }

  void WatchForWaits() {
    if (ahead_ || use_ != FolderReadAheadUse::WhenReadsBlock) return;
    if (watched_ == 0) blocksBefore_ = BlocksReadByThisThread();
    if (++watched_ == kFoldersWatched) {
      watched_ = 0;
      // Counted over the previous reads and this one's predecessors.
      if (BlocksReadByThisThread() - blocksBefore_ >= kBlocksEnough) GoWide();
    }
  }

  // Out of handles: the reading ahead ends and every folder held but the one in use is closed,
  // to be opened again on the way back.
  void LetGoOfHandles(std::size_t inUse) {
    if (ahead_) {
      GoNarrow();
      use_ = FolderReadAheadUse::Never;
    }
    Spare(inUse, 0);
  }

  void GoWide() {
    ahead_ = std::make_unique<FolderReadAhead>(kReadAheadThreads, kReadAheadWindow,
                                               budget_.readAhead);
  }
  void GoNarrow() {
    ahead_.reset();
    watched_ = 0;
  }

  // Opens a folder of the current path again, and the closed ones above it, each from its
  // parent's handle, and makes sure each is still the folder that was walked. 0, or the errno.
  int Reopen(std::size_t level) {
    std::size_t from = level;
    while (from > 0 && !levels_[from - 1].folder) --from;
    for (std::size_t l = from; l <= level; ++l)
      if (const int error = ReopenOne(l); error != 0) return error;
    return 0;
  }

  // The folder at level, its parent held (or the first).
  int ReopenOne(std::size_t level) {
    Level& l = levels_[level];
    int fd;
    if (level == 0) {
      fd = OpenAnyLength(path_.substr(0, l.end), kFolderFlags);
    } else {
      const std::size_t from = levels_[level - 1].end;
      const std::string name = path_.substr(from, l.end - 1 - from);
      CountSystemCalls();
      fd = openat(levels_[level - 1].folder->fd(), name.c_str(), kFolderFlags);
    }
    if (fd < 0) return errno;
    auto folder = std::make_shared<const FolderHandle>(fd);
    struct stat st;
    CountSystemCalls();
    if (fstat(fd, &st) != 0) return errno;
    // Another folder under the same name: the one walked is not there any more.
    if (FolderId(st.st_dev, st.st_ino) != l.id) return ENOENT;
    l.folder = std::move(folder);
    ++held_;
    firstHeld_ = std::min(firstHeld_, level);
    Spare(level, budget_.held);
    return 0;
  }

  // Lets go of the uppermost held folders down to most of them, never the one in use.
  void Spare(std::size_t inUse, std::size_t most) {
    for (std::size_t i = firstHeld_; held_ > most && i < levels_.size(); ++i) {
      if (i == inUse || !levels_[i].folder) continue;
      levels_[i].folder.reset();
      --held_;
    }
    while (firstHeld_ < levels_.size() && !levels_[firstHeld_].folder) ++firstHeld_;
  }

  WalkOutput& out_;
  const StopToken& stop_;
  FolderReadAheadUse use_;
  const HandleBudget budget_;
  std::string path_;
  FolderPlace place_;
  std::vector<Level> levels_;
  std::vector<Entered> entered_;  // one for each of levels_
  std::size_t held_ = 0;
  std::size_t firstHeld_ = 0;  // the levels above it are all closed
  std::unordered_set<FolderId, FolderIdHash> visited_;
  int watched_ = 0;
  std::int64_t blocksBefore_ = 0;
  // Last: its threads end before the folders they read from are let go.
  std::unique_ptr<FolderReadAhead> ahead_;
};

}  // namespace

void WalkFolder(std::string folder, WalkOutput& out, const StopToken& stop,
                FolderReadAheadUse readAhead) {
  if (folder.empty()) return;
  Walker(out, stop, readAhead).Walk(std::move(folder));
}
