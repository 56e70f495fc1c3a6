#include "ContentReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ContentMatcher.h"

namespace {

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

FileOutcome Skip(int error) { return {FileOutcome::Skipped, std::strerror(error)}; }

}  // namespace

ContentReader::ContentReader(std::size_t chunkSize) : buffer_(chunkSize) {}

FileOutcome ContentReader::Search(const std::string& path, ContentMatcher& matcher,
                                  const std::atomic<bool>& abandon) {
  // Without O_NONBLOCK a named pipe would wait for a writer forever.
  FileHandle file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Skip(errno);
  struct stat st;
  if (fstat(file.get(), &st) != 0) return Skip(errno);
  if (S_ISDIR(st.st_mode)) return Skip(EISDIR);
  if (!S_ISREG(st.st_mode)) return {FileOutcome::Skipped, "not a regular file"};

  // The content is what the file held when it was opened: a file that grows meanwhile is read
  // up to its size then, one that shrinks up to its new end. Files that report no size
  // (/proc) are read to their end.
  const std::uint64_t limit = st.st_size > 0 ? std::uint64_t(st.st_size) : UINT64_MAX;
  try {
    matcher.Begin();
    return Read(file.get(), limit, matcher, abandon);
  } catch (const MatcherGaveUp& error) {
    return {FileOutcome::Skipped, error.what()};
  }
}

FileOutcome ContentReader::Read(int fd, std::uint64_t limit, ContentMatcher& matcher,
                                const std::atomic<bool>& abandon) {
  std::uint64_t total = 0;
  while (total < limit) {
    if (abandon.load(std::memory_order_relaxed)) return {FileOutcome::Abandoned, ""};
    std::size_t want = buffer_.size();
    if (limit - total < want) want = std::size_t(limit - total);
    const ssize_t got = read(fd, buffer_.data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Skip(errno);
    }
    if (got == 0) break;
    total += std::uint64_t(got);
    bytesRead_ += std::uint64_t(got);
    const char* zero = static_cast<const char*>(std::memchr(buffer_.data(), 0, std::size_t(got)));
    const std::size_t size = zero ? std::size_t(zero - buffer_.data()) : std::size_t(got);
    if (size > 0 && matcher.Feed(buffer_.data(), size)) return {FileOutcome::Match, ""};
    if (zero) break;
  }
  return {matcher.End() ? FileOutcome::Match : FileOutcome::NoMatch, ""};
}
