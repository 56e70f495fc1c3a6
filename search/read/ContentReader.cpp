#include "search/read/ContentReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/FileOpener.h"
#include "search/match/ContentMatcher.h"
#include "search/StopToken.h"

namespace {

// Room in front of each piece for what a matcher keeps of the previous one to see across the seam.
constexpr std::size_t kSeam = 8192;
// A buffer grown for one huge file (pattern mode keeps the whole content) is not kept past it.
constexpr std::size_t kLargestKeptBuffer = std::size_t(64) << 20;

}  // namespace

ContentReader::ContentReader(std::size_t chunkSize) : chunk_(chunkSize) {}

ContentReader::~ContentReader() { std::free(buffer_); }

void ContentReader::Reserve(std::size_t size) {
  if (size == capacity_) return;
  char* grown = static_cast<char*>(std::realloc(buffer_, size));
  if (!grown) throw std::bad_alloc();
  buffer_ = grown;
  capacity_ = size;
}

FileOutcome ContentReader::Search(const std::string& path, ContentMatcher& matcher,
                                  const StopToken& stop) {
  OpenFile file = Open(path);
  if (!file.Ok()) return {Verdict::Unreadable, file.Reason()};
  return Read(file, matcher, stop);
}

FileOutcome ContentReader::Read(OpenFile& file, ContentMatcher& matcher, const StopToken& stop) {
  // The content is what the file held when it was opened: a file that grows meanwhile is read
  // up to its size then, one that shrinks up to its new end. Files that report no size are read
  // to their end.
  const std::uint64_t limit = file.Size() > 0 ? file.Size() : UINT64_MAX;
  FileOutcome outcome;
  try {
    outcome = Feed(file.Fd(), limit, matcher, stop);
  } catch (const std::bad_alloc&) {
    outcome = {Verdict::GaveUp, "out of memory"};
  }
  if (capacity_ > kLargestKeptBuffer) Reserve(chunk_ + kSeam);
  return outcome;
}

FileOutcome ContentReader::Feed(int fd, std::uint64_t limit, ContentMatcher& matcher,
                                const StopToken& stop) {
  const bool unknownSize = limit == UINT64_MAX;
  auto stopped = [&] { return stop.Now() || (unknownSize && stop.AfterFile()); };
  auto decided = [&](Verdict verdict) -> FileOutcome {
    return {verdict, verdict == Verdict::GaveUp ? matcher.Reason() : std::string()};
  };
  matcher.Begin();
  std::uint64_t total = 0;
  std::size_t kept = 0;  // at the front of the buffer: what the matcher asked to keep
  while (total < limit) {
    if (stopped()) return {Verdict::Stopped, ""};
    // A matcher that keeps everything (pattern mode) makes the buffer grow as the content
    // comes; its size on disk is not trusted for it.
    if (capacity_ < kept + chunk_) Reserve(std::max(kept + chunk_ + kSeam, capacity_ * 2));
    // A chunk at a time, unless the buffer has grown to hold the content.
    const std::size_t room = capacity_ - kept;
    std::size_t want = room > chunk_ + kSeam ? room : chunk_;
    if (total == 0) want = std::min(want, matcher.FirstPiece() != 0 ? matcher.FirstPiece() : chunk_);
    if (limit - total < want) want = std::size_t(limit - total);
    char* const piece = buffer_ + kept;
    ssize_t got = -1;
    if (total == 0) {
      // The first piece is asked of the page cache alone first: a miss tells the disk is cold.
      const iovec vector{piece, want};
      got = preadv2(fd, &vector, 1, -1, RWF_NOWAIT);
      if (got < 0 && errno == EAGAIN) ++coldFiles_;
    }
    if (got < 0) got = read(fd, piece, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {Verdict::Unreadable, std::strerror(errno)};
    }
    if (got == 0) break;
    if (stopped()) return {Verdict::Stopped, ""};
    total += std::uint64_t(got);
    bytesRead_ += std::uint64_t(got);
    const char* zero = static_cast<const char*>(std::memchr(piece, 0, std::size_t(got)));
    const std::size_t fresh = zero ? std::size_t(zero - piece) : std::size_t(got);
    if (fresh > 0) {
      const std::size_t size = kept + fresh;
      const Verdict verdict = matcher.Feed(buffer_, size, kept);
      if (verdict != Verdict::Undecided) return decided(verdict);
      const std::size_t keep = std::min(matcher.Keep(), size);
      if (keep < size) std::memmove(buffer_, buffer_ + size - keep, keep);
      kept = keep;
    }
    if (zero) break;
  }
  return decided(matcher.End(buffer_, kept));
}
