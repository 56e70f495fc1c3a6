#include "DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DirectoryReader::DirectoryReader(const std::string& folder) : dir_(opendir(folder.c_str())) {}

DirectoryReader::DirectoryReader(int folderFd) : dir_(nullptr) {
  const int own = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  dir_ = fdopendir(own);
  if (!dir_) close(own);
}

DirectoryReader::~DirectoryReader() {
  if (dir_) closedir(dir_);
}

bool DirectoryReader::Identity(dev_t& device, ino_t& inode) const {
  struct stat st;
  if (!dir_ || fstat(dirfd(dir_), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

bool DirectoryReader::Next(Entry& entry) {
  if (!dir_) return false;
  const dirent* d = readdir(dir_);
  if (!d) return false;
  entry.name = d->d_name;
  entry.link = d->d_type == DT_LNK;
  // The entry type saves a stat for plain files and folders; links and unknown types are
  // looked through.
  switch (d->d_type) {
    case DT_REG:
      entry.kind = Kind::File;
      return true;
    case DT_DIR:
      entry.kind = Kind::Directory;
      return true;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      entry.kind = Kind::Other;
      return true;
  }
  struct stat st;
  if (fstatat(dirfd(dir_), d->d_name, &st, 0) != 0) {
    entry.kind = Kind::Missing;
    return true;
  }
  entry.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
  return true;
}
