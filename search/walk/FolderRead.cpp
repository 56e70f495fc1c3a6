#include "search/walk/FolderRead.h"

#include "platform/SystemCalls.h"
#include "search/FileSource.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace {

// File systems on anonymous devices whose magic <linux/magic.h> may lack.
constexpr unsigned long kFuseMagic = 0x65735546;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kCephMagic = 0x00C36400;
constexpr unsigned long kLustreMagic = 0x0BD00BD0;
constexpr unsigned long kGpfsMagic = 0x47504653;

FileSystemKind KindOfMagic(unsigned long magic) {
  switch (magic) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return FileSystemKind::LocalDisk;
    case kFuseMagic:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case kCifsMagic:
    case kSmb2Magic:
    case V9FS_MAGIC:
    case kCephMagic:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case kLustreMagic:
    case kGpfsMagic:
      return FileSystemKind::Network;
    default:
      return FileSystemKind::Other;
  }
}

// One on a block device (major number above 0) is on local disks; on an anonymous device, its
// magic tells. Asked once per device.
FileSystemKind KindOfFileSystem(dev_t device, int fd) {
  if (major(device) != 0) return FileSystemKind::LocalDisk;
  static std::mutex mutex;
  // Never destroyed: a walk let go at the window's closing may still ask while the process ends.
  static auto& known = *new std::unordered_map<dev_t, FileSystemKind>;
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(device);
  if (found != known.end()) return found->second;
  struct statfs fs;
  CountSystemCalls();
  const FileSystemKind kind =
      fstatfs(fd, &fs) == 0 ? KindOfMagic(static_cast<unsigned long>(fs.f_type))
                            : FileSystemKind::Other;
  known.emplace(device, kind);
  return kind;
}

}  // namespace

char KindOfRegularFile(FileSystemKind fileSystem) {
  switch (fileSystem) {
    case FileSystemKind::LocalDisk:
      return kPlainFile;
    case FileSystemKind::Network:
      return kNetworkedFile;
    case FileSystemKind::Other:
      break;
  }
  return kOtherFile;
}

FolderHandle::~FolderHandle() {
  if (fd_ < 0) return;
  CountSystemCalls();
  close(fd_);
}

FolderRead ReadOpenFolder(int fd) {
  FolderRead read;
  if (fd < 0) {
    read.error = errno;
    return read;
  }
  auto folder = std::make_shared<const FolderHandle>(fd);
  struct stat st;
  CountSystemCalls();
  if (fstat(fd, &st) != 0) {
    read.error = errno;
    return read;
  }
  read.id = {st.st_dev, st.st_ino};
  read.fileSystem = KindOfFileSystem(st.st_dev, fd);
  DirectoryReader reader(fd);
  DirectoryReader::Entry entry;
  bool subfolders = false, folderLinks = false;
  while (reader.Next(entry)) {
    subfolders = subfolders || entry.kind == DirectoryReader::Kind::Directory;
    folderLinks = folderLinks || (entry.link && entry.kind == DirectoryReader::Kind::Directory);
    read.entries.push_back(std::move(entry));
  }
  read.error = reader.Error();
  // procfs's links to folders (a process's cwd, root and open folders, /proc/self) lead out
  // of the tree into places that come and go with the processes: a folder first reached
  // through one would be listed under a path that soon names nothing. They are not entered.
  struct statfs fs;
  if (folderLinks && major(st.st_dev) == 0 && fstatfs(fd, &fs) == 0 &&
      fs.f_type == PROC_SUPER_MAGIC) {
    for (DirectoryReader::Entry& e : read.entries)
      if (e.link && e.kind == DirectoryReader::Kind::Directory) e.kind = DirectoryReader::Kind::Other;
  }
  read.ok = true;
  if (subfolders) read.folder = std::move(folder);
  return read;
}

FolderRead ReadFolder(int parentFd, const std::string& name) {
  CountSystemCalls();
  return ReadOpenFolder(openat(parentFd, name.c_str(), kFolderFlags));
}
