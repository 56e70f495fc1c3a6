/*
 * Owns one descriptor, -1 standing for none, and closes it when the object goes or is assigned
 * over. The two questions put to the kernel, read-ahead and cache state, are skipped when no size
 * is known.
 */
#include "platform/OpenFile.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/SystemCalls.h"

OpenFile OpenFile::Plain(int fd) {
  OpenFile file;
  file.fd_ = fd;
  file.plain_ = true;
  return file;
}

OpenFile OpenFile::NotOpened(std::string reason) {
  OpenFile file;
  file.reason_ = std::move(reason);
  return file;
}

OpenFile::~OpenFile() {
  if (fd_ < 0) return;
  CountSystemCalls();
  close(fd_);
}

// Leaves -1 behind, so that the moved-from object's destructor closes nothing.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      st_(other.st_),
      plain_(other.plain_),
      reason_(std::move(other.reason_)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      CountSystemCalls();
      close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    st_ = other.st_;
    plain_ = other.plain_;
    reason_ = std::move(other.reason_);
  }
  return *this;
}

void OpenFile::WillNeed(std::uint64_t bytes) const {
  if (Size() == 0) return;
  CountSystemCalls();
  // Clamped to the file: 1 MiB asked of a 10 KiB file advises 10 KiB.
  posix_fadvise(fd_, 0, off_t(std::min(bytes, Size())), POSIX_FADV_WILLNEED);
}

bool OpenFile::Cached() const {
  char byte;
  const iovec vector{&byte, 1};
  if (Size() == 0) return true;
  CountSystemCalls();
  // RWF_NOWAIT makes the read fail rather than wait for the disk; any failure counts as not
  // cached.
  return preadv2(fd_, &vector, 1, 0, RWF_NOWAIT) >= 0;
}
