#pragma once
// Reads one listed file's content into a buffer reused for the whole run and feeds it to a
// matcher: only regular files, opened without blocking, up to the first zero byte, stopping as
// soon as the matcher has decided.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ContentMatcher;

struct FileOutcome {
  enum Kind { NoMatch, Match, Skipped, Abandoned };
  Kind kind;
  std::string reason;  // why a file was skipped
};

class ContentReader {
 public:
  explicit ContentReader(std::size_t chunkSize = std::size_t(1) << 20);
  // abandon, when set, ends the file at once (checked between pieces).
  FileOutcome Search(const std::string& path, ContentMatcher& matcher,
                     const std::atomic<bool>& abandon);
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  FileOutcome Read(int fd, std::uint64_t limit, ContentMatcher& matcher,
                   const std::atomic<bool>& abandon);

  std::vector<char> buffer_;
  std::uint64_t bytesRead_ = 0;
};
