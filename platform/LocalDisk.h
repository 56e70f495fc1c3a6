#pragma once
// Which file systems hold plain files: the walk marks a regular file on one of them plain, and
// the opener checks a plain file it opened against the same answer.
#include <sys/types.h>

// The kind of file system a file lies on, which tells what its regular files are to a run.
enum class FileSystemKind {
  // Local disks: files that end, hold what they say and do nothing when read.
  LocalDisk,
  // Network and user-space ones (NFS, SMB, 9p, Ceph, sshfs and every other FUSE mount): regular
  // files that end, each open and read an answer from afar.
  Network,
  // The kernel's (procfs, sysfs, tracefs, debugfs, ...) and any not known: nothing is assumed.
  Other,
};

// One on a block device (major number above 0) is on local disks; on an anonymous device, its
// magic tells. fd, a handle on the file system, answers for an anonymous device not asked of
// before; without one (-1) such a device is Other. Asked once per device.
FileSystemKind KindOfFileSystem(dev_t device, int fd);

// A file system whose files end, hold what they say and do nothing when read.
inline bool OnLocalDisk(dev_t device, int fd) {
  return KindOfFileSystem(device, fd) == FileSystemKind::LocalDisk;
}
