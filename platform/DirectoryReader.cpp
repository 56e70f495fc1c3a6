#include "DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

DirectoryReader::DirectoryReader(const std::string& folder) : dir_(opendir(folder.c_str())) {}

DirectoryReader::~DirectoryReader() {
  if (dir_) closedir(dir_);
}

bool DirectoryReader::Next(Entry& entry) {
  if (!dir_) return false;
  const dirent* d = readdir(dir_);
  if (!d) return false;
  entry.name = d->d_name;
  entry.device = 0;
  entry.inode = 0;
  // The entry type saves a stat for plain files; links and unknown types are looked through.
  if (d->d_type == DT_REG) {
    entry.kind = Kind::File;
    return true;
  }
  if (d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) {
    entry.kind = Kind::Other;
    return true;
  }
  struct stat st;
  if (fstatat(dirfd(dir_), d->d_name, &st, 0) != 0) {
    entry.kind = Kind::Missing;
    return true;
  }
  entry.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  return true;
}
