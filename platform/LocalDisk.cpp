#include "platform/LocalDisk.h"

#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <mutex>
#include <unordered_map>

#include "platform/SystemCalls.h"

bool OnLocalDisk(dev_t device, int fd) {
  if (major(device) != 0) return true;
  static std::mutex mutex;
  // Never destroyed: a walk let go at the window's closing may still ask while the process ends.
  static auto& known = *new std::unordered_map<dev_t, bool>;
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(device);
  if (found != known.end()) return found->second;
  if (fd < 0) return false;
  struct statfs fs;
  bool local = false;
  CountSystemCalls();
  if (fstatfs(fd, &fs) == 0) {
    switch (fs.f_type) {
      case TMPFS_MAGIC:
      case RAMFS_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case OVERLAYFS_SUPER_MAGIC:
        local = true;
        break;
      default:
        break;
    }
  }
  known.emplace(device, local);
  return local;
}
