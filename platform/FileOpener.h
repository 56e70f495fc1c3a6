#pragma once
// Opens paths of any length, and opens a listed file for reading the way a search may: only a
// regular file, only the file that was looked at, and never a kernel file whose reading
// disturbs the system.
#include <sys/stat.h>

#include <string>

#include "platform/OpenFile.h"

// stat first (links followed, as the path names them), refuse all but regular files, open
// without blocking and without taking a terminal, then refuse the file if it is not the one
// that stat saw. Kernel files refused: procfs's kmsg under any name (reading it consumes the
// kernel's log), and everything on tracefs and debugfs (trace_pipe consumes what it shows;
// debug files run driver code on reading).
OpenFile OpenForReading(const std::string& path);

// OpenForReading for files taken one after another, as a run takes its list: the folder of the
// last file stays open, so the next file of the same folder is looked up by its name alone
// instead of walking its whole path twice. One per thread.
class FileOpener {
 public:
  FileOpener() = default;
  ~FileOpener();
  FileOpener(const FileOpener&) = delete;
  FileOpener& operator=(const FileOpener&) = delete;

  OpenFile Open(const std::string& path);
  // A file that a walk saw as a regular file itself, on a file system of local disks, opened
  // without a look at it first (no stat) by its whole path: read-only, without blocking, without
  // a terminal, and with no link anywhere in the path (openat2's RESOLVE_NO_SYMLINKS), so a name
  // or a folder swapped for a link since the walk is refused by the system itself. What was
  // opened is then checked to be what the walk saw (PlainAsWalked). Anything else (a link, a
  // path beyond the system's limit, a kernel without openat2, a file that fails the check) is
  // opened the careful way (Open), which opens it or tells why not.
  OpenFile OpenPlain(const std::string& path);

 private:
  // The folder of path held open (its handle), or -1 when it cannot be opened.
  int Folder(const std::string& path, std::size_t slash);

  std::string folder_;  // the folder's path, "/" at its end; empty when none is held
  int folderFd_ = -1;
};

// Whether a file opened or looked at as plain is what the walk saw of it: a regular file, on a
// file system of local disks. fd, a handle on it, or -1 (OnLocalDisk). The one check every
// plain open makes before the file is read the fast way.
bool PlainAsWalked(mode_t mode, dev_t device, int fd);

// open(2) of a plain file with no link anywhere in its path, as OpenPlain opens it: a handle, or
// -1 with errno set; ENOSYS where the system has no openat2 (or a sandbox refuses it).
int OpenWithoutLinks(const std::string& path, int flags);

// stat(2), links followed, for a path of any length.
int StatAnyLength(const std::string& path, struct stat& st);

// open(2) for a path of any length: beyond the system's limit it is opened folder by folder.
// -1 with errno set when it cannot be opened.
int OpenAnyLength(const std::string& path, int flags);
