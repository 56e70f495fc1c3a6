/*
 * Sorts file systems into local, network and other, by device number first and by statfs magic
 * second. A device with a nonzero major number is answered at once, with neither lock nor system
 * call. An anonymous one is looked up in a process-wide map under a mutex, and fstatfs runs only
 * on a miss.
 */
#include "platform/LocalDisk.h"

#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <mutex>
#include <unordered_map>

#include "platform/SystemCalls.h"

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

}  // namespace

FileSystemKind KindOfFileSystem(dev_t device, int fd) {
  if (major(device) != 0) return FileSystemKind::LocalDisk;
  static std::mutex mutex;
  // Never destroyed: a walk let go at the window's closing may still ask while the process ends.
  static auto& known = *new std::unordered_map<dev_t, FileSystemKind>;
  // Held across fstatfs too, so that two threads meeting a new device together ask the system
  // once.
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(device);
  if (found != known.end()) return found->second;
  // Not stored, so that a later call with a handle can still learn the real kind.
  if (fd < 0) return FileSystemKind::Other;
  struct statfs fs;
  CountSystemCalls();
  const FileSystemKind kind = fstatfs(fd, &fs) == 0
                                  ? KindOfMagic(static_cast<unsigned long>(fs.f_type))
                                  : FileSystemKind::Other;
  // A failed fstatfs is stored as Other as well.
  known.emplace(device, kind);
  return kind;
}
