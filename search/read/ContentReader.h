#pragma once
// Reads one listed file's content into a buffer reused for the whole run and feeds it to a
// matcher: only regular files, opened without blocking, in pieces as they come, up to the first
// zero byte, stopping as soon as the matcher has decided. What the matcher asks to keep of one
// piece is moved to the front of the buffer and the next piece is read behind it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileOpener.h"
#include "platform/OpenFile.h"
#include "search/match/ContentMatcher.h"

class StopToken;

// What became of one file, and why it was skipped (GaveUp, Unreadable).
struct FileOutcome {
  Verdict verdict;
  std::string reason;
};

class ContentReader {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t(256) << 10;

  explicit ContentReader(std::size_t chunkSize = kDefaultChunk);
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // Opens a regular file for reading, or says why it cannot be. Files of one folder opened one
  // after another cost the least.
  OpenFile Open(const std::string& path) { return opener_.Open(path); }
  // Reads the opened file through the matcher. A stop "now" ends it between two pieces, and so
  // does any stop for a file of unknown size, which may never end.
  FileOutcome Read(OpenFile& file, ContentMatcher& matcher, const StopToken& stop);
  // Open, then Read.
  FileOutcome Search(const std::string& path, ContentMatcher& matcher, const StopToken& stop);

  std::uint64_t BytesRead() const { return bytesRead_; }
  // Files whose first piece was not in the page cache: the disk is cold.
  std::uint64_t ColdFiles() const { return coldFiles_; }

 private:
  FileOutcome Feed(int fd, std::uint64_t limit, ContentMatcher& matcher, const StopToken& stop);
  void Reserve(std::size_t size);

  FileOpener opener_;
  std::size_t chunk_;
  // malloc'd at the first read (a reader that only opens holds none); a large one grows by
  // realloc, without a second copy
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t coldFiles_ = 0;
};
