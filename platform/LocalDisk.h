#pragma once
// Which file systems hold plain files: the walk marks a regular file on one of them plain, and
// the opener checks a plain file it opened against the same answer.
#include <sys/types.h>

// A file system whose files end, hold what they say and do nothing when read: one on a block
// device (major number above 0), or one of the few on anonymous devices that behave the same.
// procfs, sysfs, tracefs, debugfs, FUSE and network file systems do not count. fd, a handle on
// the file system, answers for an anonymous device not asked of before; without one (-1) such
// a device does not count.
bool OnLocalDisk(dev_t device, int fd);
