#include "platform/FileOpener.h"

#include "platform/LocalDisk.h"
#include "platform/SystemCalls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

void Close(int fd) {
  CountSystemCalls();
  close(fd);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) Close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) Close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Where a path's last name is looked up: the current folder for a path within the system's
// limit, else its folder opened piece by piece.
struct Place {
  Fd folder;            // AT_FDCWD when not opened
  std::string name;     // the whole path, or its last name
  bool whole = true;
  int dirfd() const { return whole ? AT_FDCWD : folder.get(); }
};

// Opens folder, however long, as a handle for *at calls: pieces of it below PATH_MAX, each
// ending at a "/", opened one from the other.
int OpenFolderInPieces(const std::string& folder) {
  std::size_t at = 0;
  Fd current;
  if (!folder.empty() && folder[0] == '/') {
    current.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return -1;
    at = folder.find_first_not_of('/');
    if (at == std::string::npos) return current.release();
  }
  while (at < folder.size()) {
    std::size_t end = std::min(folder.size(), at + PATH_MAX - 1);
    if (end < folder.size()) {
      end = folder.rfind('/', end);
      if (end == std::string::npos || end <= at) {
        errno = ENAMETOOLONG;  // one name longer than the limit
        return -1;
      }
    }
    const std::string piece = folder.substr(at, end - at);
    const int next = openat(current.get() >= 0 ? current.get() : AT_FDCWD, piece.c_str(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return -1;
    current.reset(next);
    at = folder.find_first_not_of('/', end);
    if (at == std::string::npos) break;
  }
  if (current.get() < 0) return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return current.release();
}

bool Locate(const std::string& path, Place& place) {
  if (path.size() < PATH_MAX) {
    place.name = path;
    return true;
  }
  std::size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) last = 0;
  const std::size_t slash = path.rfind('/', last);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  place.folder.reset(OpenFolderInPieces(folder));
  if (place.folder.get() < 0) return false;
  place.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  place.whole = false;
  return true;
}

// The kernel's log as procfs shows it, by inode (the same in every procfs mount), so that a
// link to it is known too.
ino_t KernelLogInode() {
  static const ino_t inode = [] {
    struct stat st;
    return stat("/proc/kmsg", &st) == 0 ? st.st_ino : ino_t(0);
  }();
  return inode;
}

bool NamedKmsg(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "kmsg") == 0;
}

// Why a file of the kernel's own file systems is not read, or nullptr. Plain procfs and sysfs
// files are text and read like any other.
const char* KernelFileRefused(const struct statfs& fs, const struct stat& st,
                              const std::string& path) {
  switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
      if (NamedKmsg(path) || (st.st_ino != 0 && st.st_ino == KernelLogInode()))
        return "reading it consumes the kernel's log";
      return nullptr;
    case TRACEFS_MAGIC:
    case DEBUGFS_MAGIC:
      // trace_pipe and its per-CPU kin consume what they show; debug files run driver code.
      return "a kernel tracing or debugging file";
    default:
      return nullptr;
  }
}

OpenFile Refused(const char* reason) { return OpenFile::NotOpened(reason); }

OpenFile Failed(int error) { return Refused(std::strerror(error)); }

// stat, refusals, open and the check that the file opened is the one seen, for the file named
// name in dirfd (AT_FDCWD: name is a whole path). path is the file's whole path.
OpenFile OpenIn(int dirfd, const char* name, const std::string& path) {
  struct stat seen;
  CountSystemCalls();
  if (fstatat(dirfd, name, &seen, 0) != 0) return Failed(errno);
  if (S_ISDIR(seen.st_mode)) return Failed(EISDIR);
  if (!S_ISREG(seen.st_mode)) return Refused("not a regular file");
  // The kernel's own file systems sit on anonymous devices (major 0); disks never do.
  if (major(seen.st_dev) == 0) {
    struct statfs fs;
    CountSystemCalls(2);
    Fd handle(openat(dirfd, name, O_PATH | O_CLOEXEC));
    if (handle.get() < 0 || fstatfs(handle.get(), &fs) != 0) return Failed(errno);
    if (const char* why = KernelFileRefused(fs, seen, path)) return Refused(why);
  }
  CountSystemCalls(2);
  Fd file(openat(dirfd, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Failed(errno);
  struct stat st;
  if (fstat(file.get(), &st) != 0) return Failed(errno);
  if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
    return Refused("changed while it was opened");
  return OpenFile(file.release(), st);
}

}  // namespace

OpenFile OpenForReading(const std::string& path) {
  Place place;
  if (!Locate(path, place)) return Failed(errno);
  return OpenIn(place.dirfd(), place.name.c_str(), path);
}

FileOpener::~FileOpener() {
  if (folderFd_ >= 0) Close(folderFd_);
}

int FileOpener::Folder(const std::string& path, std::size_t slash) {
  if (folderFd_ < 0 || folder_.size() != slash + 1 || path.compare(0, slash + 1, folder_) != 0) {
    if (folderFd_ >= 0) Close(folderFd_);
    folder_.clear();
    folderFd_ = OpenAnyLength(path.substr(0, slash + 1), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0) folder_.assign(path, 0, slash + 1);
  }
  return folderFd_;
}

OpenFile FileOpener::Open(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A name without a folder, or a path ending in "/", goes the whole way.
  if (slash == std::string::npos || slash + 1 == path.size()) return OpenForReading(path);
  // Without its folder, the whole path tells why the file cannot be opened, in the words it
  // always did.
  if (Folder(path, slash) < 0) return OpenForReading(path);
  return OpenIn(folderFd_, path.c_str() + slash + 1, path);
}

OpenFile FileOpener::OpenPlain(const std::string& path) {
  // By its whole path: the kernel walks a path in its cache for less than a system call costs
  // to hold the folder open.
  if (path.size() >= PATH_MAX) return Open(path);
  Fd file(OpenWithoutLinks(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (file.get() >= 0) {
    CountSystemCalls();
    if (fstat(file.get(), &st) == 0 && PlainAsWalked(st.st_mode, st.st_dev, file.get()))
      return OpenFile::Plain(file.release());
  }
  // A link now where the walk saw a file or a folder, something else swapped in, a name too
  // long, a file gone: the careful way opens it or tells why not, in the words it always does.
  return Open(path);
}

bool PlainAsWalked(mode_t mode, dev_t device, int fd) {
  return S_ISREG(mode) && OnLocalDisk(device, fd);
}

int OpenWithoutLinks(const std::string& path, int flags) {
  static std::atomic<bool> missing{false};
  if (missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = std::uint64_t(flags | O_NOFOLLOW);
  how.resolve = RESOLVE_NO_SYMLINKS;
  CountSystemCalls();
  const int fd = int(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  // A sandbox's filter may answer EPERM for a call it does not allow; openat2 itself never does.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
    missing.store(true, std::memory_order_relaxed);
    errno = ENOSYS;
  }
  return fd;
}

int OpenAnyLength(const std::string& path, int flags) {
  Place place;
  if (!Locate(path, place)) return -1;
  CountSystemCalls();
  return openat(place.dirfd(), place.name.c_str(), flags);
}

int StatAnyLength(const std::string& path, struct stat& st) {
  Place place;
  if (!Locate(path, place)) return -1;
  CountSystemCalls();
  return fstatat(place.dirfd(), place.name.c_str(), &st, 0);
}
