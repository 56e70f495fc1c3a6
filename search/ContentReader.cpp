#include "ContentReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "../platform/FileOpener.h"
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

// Room in front of each piece for what a matcher keeps of the previous one to see across the seam.
constexpr std::size_t kSeam = 8192;
// The first read of a file; it takes small files whole.
constexpr std::size_t kFirstPiece = std::size_t(8) << 10;
// A buffer grown for one huge file (pattern mode keeps the whole content) is not kept past it.
constexpr std::size_t kLargestKeptBuffer = std::size_t(64) << 20;

}  // namespace

ContentReader::ContentReader(std::size_t chunkSize)
    : chunk_(chunkSize), buffer_(chunkSize + kSeam) {}

FileOutcome ContentReader::Search(const std::string& path, ContentMatcher& matcher,
                                  const std::atomic<bool>& abandon, std::uint64_t largest) {
  OpenedFile opened = OpenForReading(path);
  if (!opened.Ok()) return {FileOutcome::Skipped, opened.reason};
  FileHandle file(opened.fd);
  const struct stat& st = opened.st;
  if (st.st_size > 0 && std::uint64_t(st.st_size) > largest) return {FileOutcome::Postponed, ""};

  // The content is what the file held when it was opened: a file that grows meanwhile is read
  // up to its size then, one that shrinks up to its new end. Files that report no size
  // (/proc) are read to their end.
  const std::uint64_t limit = st.st_size > 0 ? std::uint64_t(st.st_size) : UINT64_MAX;
  FileOutcome outcome;
  try {
    matcher.Begin(st.st_size > 0 ? std::uint64_t(st.st_size) : 0);
    outcome = Read(file.get(), limit, matcher, abandon);
  } catch (const LeftToWorker&) {
    outcome = {FileOutcome::LeftToWorker, ""};
  } catch (const MatcherGaveUp& error) {
    outcome = {FileOutcome::Skipped, error.what()};
  } catch (const std::bad_alloc&) {
    outcome = {FileOutcome::Skipped, "out of memory"};
  }
  if (buffer_.size() > kLargestKeptBuffer) std::vector<char>(chunk_ + kSeam).swap(buffer_);
  return outcome;
}

FileOutcome ContentReader::Read(int fd, std::uint64_t limit, ContentMatcher& matcher,
                                const std::atomic<bool>& abandon) {
  std::uint64_t total = 0;
  std::size_t kept = 0;  // at the front of the buffer: what the matcher asked to keep
  while (total < limit) {
    if (abandon.load(std::memory_order_relaxed)) return {FileOutcome::Abandoned, ""};
    if (buffer_.size() < kept + chunk_) {
      // A matcher that keeps more than a seam keeps everything (pattern mode): make room for
      // the rest of the file at once when its size is known.
      const std::uint64_t rest = limit - total;
      buffer_.resize(kept + std::size_t(limit != UINT64_MAX ? std::max<std::uint64_t>(chunk_, rest)
                                                            : std::max(chunk_, kept)));
    }
    // A chunk at a time, unless the buffer was grown to take the rest at once. A large file
    // begins with a short piece: most matches lie near the start.
    const std::size_t room = buffer_.size() - kept;
    std::size_t want = room > chunk_ + kSeam ? room : chunk_;
    if (total == 0 && want > kFirstPiece) want = kFirstPiece;
    if (limit - total < want) want = std::size_t(limit - total);
    char* const piece = buffer_.data() + kept;
    const ssize_t got = read(fd, piece, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Skip(errno);
    }
    if (got == 0) break;
    total += std::uint64_t(got);
    bytesRead_ += std::uint64_t(got);
    const char* zero = static_cast<const char*>(std::memchr(piece, 0, std::size_t(got)));
    const std::size_t fresh = zero ? std::size_t(zero - piece) : std::size_t(got);
    if (fresh > 0) {
      const std::size_t size = kept + fresh;
      if (matcher.Feed(buffer_.data(), size, kept)) return {FileOutcome::Match, ""};
      const std::size_t keep = std::min(matcher.Keep(), size);
      if (keep < size) std::memmove(buffer_.data(), buffer_.data() + size - keep, keep);
      kept = keep;
    }
    if (zero) break;
  }
  return {matcher.End(buffer_.data(), kept) ? FileOutcome::Match : FileOutcome::NoMatch, ""};
}
