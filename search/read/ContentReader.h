#pragma once
// Reads one listed file's content into a buffer reused for the whole run and feeds it to a
// matcher: only regular files, opened without blocking, in pieces as they come, up to the first
// zero byte, stopping as soon as the matcher has decided. What the matcher asks to keep of one
// piece is moved to the front of the buffer and the next piece is read behind it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileOpener.h"

class ContentMatcher;
class StopToken;

struct FileOutcome {
  enum Kind { NoMatch, Match, Skipped, Stopped, NeedsWorker };
  Kind kind;
  std::string reason;  // why a file was skipped
};

// A listed file opened for reading.
class OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // What the file held when it was opened; 0 when it does not tell (/proc, endless streams).
  std::uint64_t Size() const { return size_; }
  // Asks the kernel to bring the first bytes into the page cache, without waiting for them.
  void WillNeed(std::uint64_t bytes) const;
  // Whether the first byte is in the page cache already; asks the page cache alone, never the disk.
  bool Cached() const;

 private:
  friend class ContentReader;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

class ContentReader {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t(256) << 10;

  explicit ContentReader(std::size_t chunkSize = kDefaultChunk);
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // Opens a regular file for reading; false with the reason (UTF-8) when it cannot be. Files of
  // one folder opened one after another cost the least.
  bool Open(const std::string& path, OpenFile& file, std::string& reason);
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
