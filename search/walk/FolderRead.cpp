#include "search/walk/FolderRead.h"

#include "platform/SystemCalls.h"
#include "search/FileSource.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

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
