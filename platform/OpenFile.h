#pragma once
// A listed file opened for reading (FileOpener), or why it could not be; closed when it goes.
#include <sys/stat.h>

#include <cstdint>
#include <string>

class OpenFile {
 public:
  OpenFile() = default;
  // Takes fd, the file st describes.
  OpenFile(int fd, const struct stat& st) : fd_(fd), st_(st) {}
  // Takes fd of a plain file, opened without a look at it (FileOpener::OpenPlain): its size is
  // not known, but it ends, and it is read by offsets, which only a regular file takes.
  static OpenFile Plain(int fd);
  static OpenFile NotOpened(std::string reason);
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Why it was not opened (UTF-8), when !Ok().
  const std::string& Reason() const { return reason_; }
  // Of the file as it was opened.
  const struct stat& Stat() const { return st_; }
  // What the file held when it was opened; 0 when it does not tell (/proc, endless streams) or
  // was not asked (a plain file).
  std::uint64_t Size() const { return st_.st_size > 0 ? std::uint64_t(st_.st_size) : 0; }
  bool IsPlain() const { return plain_; }
  // The file ends by itself: it told its size, or it is plain. Others may never end.
  bool Ends() const { return plain_ || Size() > 0; }
  // Asks the kernel to bring the first bytes into the page cache, without waiting for them.
  void WillNeed(std::uint64_t bytes) const;
  // Whether the first byte is in the page cache already; asks the page cache alone, never the disk.
  bool Cached() const;

 private:
  int fd_ = -1;
  struct stat st_ {};
  bool plain_ = false;
  std::string reason_;
};
