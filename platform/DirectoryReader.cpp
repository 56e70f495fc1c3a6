#include "platform/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemCalls.h"

namespace {

// The record getdents64 writes for each entry.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace

DirectoryReader::DirectoryReader(int folderFd) : fd_(folderFd) {}

bool DirectoryReader::Next(Entry& entry) {
  if (fd_ < 0) return false;
  while (at_ >= end_) {
    CountSystemCalls();
    const ssize_t got = getdents64(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    if (got <= 0) return false;
    at_ = 0;
    end_ = std::size_t(got);
  }
  const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer_ + at_);
  at_ += d->d_reclen;
  entry.name = d->d_name;
  entry.link = d->d_type == DT_LNK;
  entry.regular = d->d_type == DT_REG;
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
  // A folder that tells no type (many network file systems, sshfs at times): the entry itself is
  // looked at, so that a regular file is known as one; only a link is looked through.
  if (d->d_type == DT_UNKNOWN) {
    CountSystemCalls();
    if (fstatat(fd_, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      entry.kind = Kind::Missing;
      return true;
    }
    entry.link = S_ISLNK(st.st_mode);
    entry.regular = S_ISREG(st.st_mode);
    if (!entry.link) {
      entry.kind = entry.regular ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
      return true;
    }
  }
  CountSystemCalls();
  if (fstatat(fd_, d->d_name, &st, 0) != 0) {
    entry.kind = Kind::Missing;
    return true;
  }
  entry.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
  return true;
}
