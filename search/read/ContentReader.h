#pragma once
// Reads one listed file's content into a buffer reused for the whole run and feeds it to a
// matcher: only regular files, opened without blocking, in pieces as they come, up to the first
// zero byte, stopping as soon as the matcher has decided. What the matcher asks to keep of one
// piece is moved to just before where the next piece is read, which lands at the same place
// within a page as it lies in the file. Where the pieces come from is a PieceSource: a file's
// handle, or a ring that reads many files at once (RingReader).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileOpener.h"
#include "platform/LargePageBuffer.h"
#include "platform/OpenFile.h"
#include "search/FileSource.h"
#include "search/match/ContentMatcher.h"

class ReaderThread;
class StopToken;

// What became of one file, and why it was skipped (GaveUp, Unreadable).
struct FileOutcome {
  Verdict verdict;
  std::string reason;
};

// Where a file's pieces come from.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // Up to want bytes of the content from offset at into `into`: how many (0 at the end), or
  // -errno. ESPIPE says the file is no regular file.
  virtual ssize_t ReadAt(char* into, std::size_t want, std::uint64_t at) = 0;
};

// The pieces of an open file. Its first is asked of the page cache alone first: a miss tells
// the disk is cold (counted in coldFiles), and the piece is then read the usual way. A plain
// file is read by offsets, which only a regular file takes (a pipe or FIFO swapped in since the
// walk answers ESPIPE); any other from where it stands, as files of /proc are best read.
class HandleSource final : public PieceSource {
 public:
  HandleSource(const OpenFile& file, std::uint64_t& coldFiles) : file_(file), cold_(coldFiles) {}
  ssize_t ReadAt(char* into, std::size_t want, std::uint64_t at) override;

 private:
  const OpenFile& file_;
  std::uint64_t& cold_;
  bool asked_ = false;
};

// How a file's content ends.
struct ContentEnd {
  std::uint64_t limit = UINT64_MAX;  // what the file held when it was opened, where it told
  bool atShortRead = false;          // a read shorter than asked is the end (a plain file)
  bool maybeNever = false;           // no size, no plain file: it may never end
};

class ContentReader {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t(256) << 10;

  // Whether files that are not plain are opened and read on a thread of the reader's own
  // (ReaderThread), which a stop lets go when a read does not answer: for the run's worker,
  // which a read must never hold. Plain files, on local disks, are read here all the same.
  enum class Stalls { HoldUs, LetGo };

  explicit ContentReader(std::size_t chunkSize = kDefaultChunk, Stalls stalls = Stalls::HoldUs);
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // Opens a regular file for reading, or says why it cannot be: a plain file without a look at
  // it first, any other after one. Files of one folder opened one after another cost the least.
  OpenFile Open(const std::string& path) { return opener_.Open(path); }
  OpenFile Open(const ListedFile& file) {
    return file.plain ? opener_.OpenPlain(file.path) : opener_.Open(file.path);
  }
  // Reads the opened file through the matcher. A stop "now" ends it between two pieces, and so
  // does any stop for a file that may never end.
  FileOutcome Read(OpenFile& file, ContentMatcher& matcher, const StopToken& stop);
  // Open, then Read; with Stalls::LetGo, Abandoned for a file whose open or read had not
  // answered a while after a stop ("now": at once).
  FileOutcome Search(const ListedFile& file, ContentMatcher& matcher, const StopToken& stop);
  FileOutcome Search(const std::string& path, ContentMatcher& matcher, const StopToken& stop) {
    return Search(ListedFile{path, false}, matcher, stop);
  }

  // The same for a file whose first piece was read already: first[0, got) of the `wanted` bytes
  // asked at offset 0 (FirstPiece), the rest coming from source.
  FileOutcome ReadOn(const char* first, std::size_t got, std::size_t wanted, PieceSource& source,
                     ContentEnd end, ContentMatcher& matcher, const StopToken& stop);
  // Maps the buffer the reads land in now, rather than at the first read: false where there is
  // no memory for it.
  bool Prepare();
  // How much of a file to read first for matcher: its small first piece, or a whole chunk.
  std::size_t FirstPiece(const ContentMatcher& matcher) const;

  std::uint64_t BytesRead() const { return bytesRead_; }
  // Files whose first piece was not in the page cache: the disk is cold.
  std::uint64_t ColdFiles() const { return coldFiles_; }
  void CountCold() { ++coldFiles_; }

 private:
  FileOutcome SearchOnReaderThread(const ListedFile& file, ContentMatcher& matcher,
                                   const StopToken& stop);
  FileOutcome Feed(PieceSource& source, ContentEnd end, ContentMatcher& matcher,
                   const StopToken& stop, const char* first, std::size_t firstGot,
                   std::size_t firstWanted);
  void Reserve(std::size_t size);
  // Grows the buffer, if need be, to hold `kept` bytes wherever Lead places them within a page
  // and a chunk after them; it at least doubles, so that content kept whole grows it seldom.
  void Hold(std::size_t kept);
  // Where in the buffer kept bytes go so that the piece read after them, from the file's offset
  // at, lands at the same place within a page as it lies in the page cache. The kernel copies
  // with rep movsb, which runs at half speed or worse when its destination lies a little past
  // its source's place within a page.
  std::size_t Lead(std::uint64_t at, std::size_t kept) const;
  // Moves kept bytes from keptAt to that place before a read from offset at; their new place.
  std::size_t Settle(std::size_t keptAt, std::size_t kept, std::uint64_t at);

  FileOpener opener_;
  std::size_t chunk_;
  const Stalls stalls_;
  // The thread that reads files that are not plain, with Stalls::LetGo: made at the first of
  // them, and anew after one was let go.
  std::unique_ptr<ReaderThread> readerThread_;
  // Mapped at the first read (a reader that only opens holds none), on large pages: a file's
  // pieces then fault it in at a few places, not every 4 KiB. A large one grows without a copy.
  LargePageBuffer buffer_;
  std::size_t capacity_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t coldFiles_ = 0;
};
