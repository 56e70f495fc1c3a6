#pragma once
// Reads one listed file's content into a buffer reused for the whole run and feeds it to a
// matcher: only regular files, opened without blocking, up to the first zero byte, stopping as
// soon as the matcher has decided. What the matcher asks to keep of one piece is moved to the
// front of the buffer and the next piece is read behind it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ContentMatcher;

struct FileOutcome {
  enum Kind { NoMatch, Match, Skipped, Abandoned, LeftToWorker, Postponed };
  Kind kind;
  std::string reason;  // why a file was skipped
};

class ContentReader {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t(256) << 10;

  explicit ContentReader(std::size_t chunkSize = kDefaultChunk);
  // abandon, when set, ends the file at once (checked between pieces). A file larger than
  // largest is not read (Postponed).
  FileOutcome Search(const std::string& path, ContentMatcher& matcher,
                     const std::atomic<bool>& abandon, std::uint64_t largest = UINT64_MAX);
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  FileOutcome Read(int fd, std::uint64_t limit, ContentMatcher& matcher,
                   const std::atomic<bool>& abandon);

  std::size_t chunk_;
  std::vector<char> buffer_;
  std::uint64_t bytesRead_ = 0;
};
