#include "search/read/ContentReader.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "platform/SystemCalls.h"
#include "search/StopToken.h"
#include "search/read/ReaderThread.h"

namespace {

// Room in front of each piece for what a matcher keeps of the previous one to see across the seam.
constexpr std::size_t kSeam = 8192;
// A first read takes this much at least, whatever the matcher would spare: most files then come
// in one piece, and a second read costs a system call or a round trip through a ring.
constexpr std::size_t kLeastFirstRead = std::size_t(64) << 10;
// Where a read of the page cache alone may stop short: every page size is a multiple of it.
constexpr std::uint64_t kPageBoundary = 4096;
// A buffer grown for one huge file (pattern mode keeps the whole content) is not kept past it.
constexpr std::size_t kLargestKeptBuffer = std::size_t(64) << 20;

}  // namespace

ssize_t HandleSource::ReadAt(char* into, std::size_t want, std::uint64_t at) {
  const bool byOffset = file_.IsPlain();
  if (!asked_) {
    asked_ = true;
    const iovec vector{into, want};
    CountSystemCalls();
    const ssize_t got = preadv2(file_.Fd(), &vector, 1, byOffset ? off_t(at) : -1, RWF_NOWAIT);
    if (got >= 0) return got;
    if (errno == ESPIPE) return -ESPIPE;
    if (errno == EAGAIN) ++cold_;
  }
  for (;;) {
    CountSystemCalls();
    const ssize_t got =
        byOffset ? pread(file_.Fd(), into, want, off_t(at)) : read(file_.Fd(), into, want);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

ContentReader::ContentReader(std::size_t chunkSize, Stalls stalls)
    : chunk_(chunkSize), stalls_(stalls) {}

ContentReader::~ContentReader() = default;

void ContentReader::Reserve(std::size_t size) {
  buffer_.Resize(size);  // mapped to whole large pages: the reads keep to `size`
  capacity_ = size;
}

bool ContentReader::Prepare() {
  try {
    Hold(0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ContentReader::Hold(std::size_t kept) {
  if (capacity_ < kPageBoundary + kept + chunk_)
    Reserve(std::max(kPageBoundary + kept + chunk_ + kSeam, capacity_ * 2));
}

std::size_t ContentReader::FirstPiece(const ContentMatcher& matcher) const {
  if (matcher.FirstPiece() == 0) return chunk_;
  return std::min(std::max(matcher.FirstPiece(), kLeastFirstRead), chunk_);
}

FileOutcome ContentReader::Search(const ListedFile& listed, ContentMatcher& matcher,
                                  const StopToken& stop) {
  if (stalls_ == Stalls::LetGo && !listed.plain) return SearchOnReaderThread(listed, matcher, stop);
  OpenFile file = Open(listed);
  if (!file.Ok()) return {Verdict::Unreadable, file.Reason()};
  return Read(file, matcher, stop);
}

namespace {

// The pieces of a file open on the reader's thread, after the first, which came with the open.
// An error of the first read is answered by the first ReadAt.
class ReaderThreadSource final : public PieceSource {
 public:
  ReaderThreadSource(ReaderThread& thread, const StopToken& stop, ssize_t firstError)
      : thread_(thread), stop_(stop), error_(firstError) {}

  ssize_t ReadAt(char* into, std::size_t want, std::uint64_t at) override {
    if (error_ < 0) return std::exchange(error_, 0);
    ssize_t got = 0;
    if (thread_.ReadAt(into, want, at, stop_, got)) return got;
    letGo_ = true;
    return -ECANCELED;  // the reading ends; the caller tells it apart by LetGo()
  }
  bool LetGo() const { return letGo_; }

 private:
  ReaderThread& thread_;
  const StopToken& stop_;
  ssize_t error_;
  bool letGo_ = false;
};

// Why a file was left: what findtext-bench prints; the window has words of its own for it.
constexpr const char* kNoAnswer = "no answer from the file system; let go at the stop";

}  // namespace

FileOutcome ContentReader::SearchOnReaderThread(const ListedFile& listed, ContentMatcher& matcher,
                                                const StopToken& stop) {
  if (!readerThread_) {
    try {
      readerThread_ = std::make_unique<ReaderThread>();
    } catch (const std::system_error&) {
      // No thread to spare: read it here, where only closing can end a read that never answers.
      OpenFile file = Open(listed);
      if (!file.Ok()) return {Verdict::Unreadable, file.Reason()};
      return Read(file, matcher, stop);
    }
  }
  ReaderThread& thread = *readerThread_;
  ReaderThread::Opened opened;
  FileOutcome outcome{Verdict::Abandoned, kNoAnswer};
  if (thread.Open(listed, FirstPiece(matcher), stop, opened)) {
    if (opened.cold) CountCold();
    if (!opened.ok) return {Verdict::Unreadable, opened.reason};
    ContentEnd end;
    end.limit = opened.size > 0 ? opened.size : UINT64_MAX;
    end.atShortRead = opened.plain;
    end.maybeNever = !opened.ends;
    ReaderThreadSource source(thread, stop, opened.got < 0 ? opened.got : 0);
    outcome = opened.got < 0
                  ? ReadOn(nullptr, 0, 0, source, end, matcher, stop)
                  : ReadOn(opened.first, std::size_t(opened.got), opened.wanted, source, end,
                           matcher, stop);
    if (source.LetGo()) outcome = {Verdict::Abandoned, kNoAnswer};
  }
  if (outcome.verdict == Verdict::Abandoned)
    readerThread_.reset();  // lets the thread go; a later file gets a new one
  else
    thread.Close();
  return outcome;
}

FileOutcome ContentReader::Read(OpenFile& file, ContentMatcher& matcher, const StopToken& stop) {
  // The content is what the file held when it was opened: a file that grows meanwhile is read
  // up to its size then, one that shrinks up to its new end. A plain file is read to a short
  // read; files that report no size are read to their end.
  ContentEnd end;
  end.limit = file.Size() > 0 ? file.Size() : UINT64_MAX;
  end.atShortRead = file.IsPlain();
  end.maybeNever = !file.Ends();
  HandleSource source(file, coldFiles_);
  return ReadOn(nullptr, 0, 0, source, end, matcher, stop);
}

FileOutcome ContentReader::ReadOn(const char* first, std::size_t got, std::size_t wanted,
                                  PieceSource& source, ContentEnd end, ContentMatcher& matcher,
                                  const StopToken& stop) {
  FileOutcome outcome;
  try {
    outcome = Feed(source, end, matcher, stop, first, got, wanted);
  } catch (const std::bad_alloc&) {
    outcome = {Verdict::GaveUp, "out of memory"};
  }
  if (capacity_ > kLargestKeptBuffer) Reserve(kPageBoundary + chunk_ + kSeam);
  if (outcome.verdict == Verdict::Unreadable && outcome.reason == std::strerror(ESPIPE))
    outcome.reason = "not a regular file";
  return outcome;
}

std::size_t ContentReader::Lead(std::uint64_t at, std::size_t kept) const {
  const std::uintptr_t place = reinterpret_cast<std::uintptr_t>(buffer_.get()) + kept - at;
  return std::size_t((kPageBoundary - place % kPageBoundary) % kPageBoundary);
}

FileOutcome ContentReader::Feed(PieceSource& source, ContentEnd end, ContentMatcher& matcher,
                                const StopToken& stop, const char* first, std::size_t firstGot,
                                std::size_t firstWanted) {
  auto stopped = [&] { return stop.Now() || (end.maybeNever && stop.AfterFile()); };
  auto decided = [&](Verdict verdict) -> FileOutcome {
    return {verdict, verdict == Verdict::GaveUp ? matcher.Reason() : std::string()};
  };
  matcher.Begin();
  std::uint64_t total = 0;
  // What the matcher asked to keep: kept bytes from buffer_.get() + keptAt on, where each piece of
  // ours is read right after them.
  std::size_t kept = 0, keptAt = 0;
  while (total < end.limit) {
    if (stopped()) return {Verdict::Stopped, ""};
    // The first piece may have been read already, into a buffer of the caller's; the matcher
    // reads it there, and what it keeps of it moves into ours.
    const char* piece;
    std::size_t want;
    ssize_t got;
    bool ours = false;
    if (first) {
      piece = first;
      want = firstWanted;
      got = ssize_t(firstGot);
      first = nullptr;
    } else {
      // A matcher that keeps everything (pattern mode) makes the buffer grow as the content
      // comes; its size on disk is not trusted for it.
      Hold(kept);
      keptAt = Settle(keptAt, kept, total);
      // A chunk at a time, unless the buffer has grown to hold the content.
      const std::size_t room = capacity_ - keptAt - kept;
      want = room > kPageBoundary + chunk_ + kSeam ? room : chunk_;
      if (total == 0) want = std::min(want, FirstPiece(matcher));
      if (end.limit - total < want) want = std::size_t(end.limit - total);
      char* into = buffer_.get() + keptAt + kept;
      got = source.ReadAt(into, want, total);
      if (got < 0) return {Verdict::Unreadable, std::strerror(int(-got))};
      piece = into;
      ours = true;
    }
    if (got == 0) break;
    if (stopped()) return {Verdict::Stopped, ""};
    total += std::uint64_t(got);
    bytesRead_ += std::uint64_t(got);
    const char* zero = static_cast<const char*>(std::memchr(piece, 0, std::size_t(got)));
    const std::size_t fresh = zero ? std::size_t(zero - piece) : std::size_t(got);
    // A short read of a plain file is its end, unless it stopped on a page boundary: a read
    // asked of the page cache alone stops there, short, at the first page the cache lacks. A
    // file whose size is a whole number of pages costs one more read, which finds its end.
    const bool last = zero || total >= end.limit ||
                      (end.atShortRead && std::size_t(got) < want && total % kPageBoundary != 0);
    if (fresh > 0) {
      const char* bytes = ours ? buffer_.get() + keptAt : piece;
      const std::size_t size = ours ? kept + fresh : fresh;
      const Verdict verdict = matcher.Feed(bytes, size, ours ? kept : 0);
      if (verdict != Verdict::Undecided) return decided(verdict);
      const std::size_t keep = std::min(matcher.Keep(), size);
      // The end: what the matcher kept is read where it lies (most files come in one piece,
      // which pattern mode keeps whole).
      if (last) return decided(matcher.End(bytes + size - keep, keep));
      if (keep > 0) {
        // From the caller's buffer into ours, which may grow for it; within ours it stays where
        // it is until the next read.
        const char* from = bytes + size - keep;
        if (ours) {
          keptAt = std::size_t(from - buffer_.get());
        } else {
          Hold(keep);
          keptAt = Lead(total, keep);
          std::memcpy(buffer_.get() + keptAt, from, keep);
        }
      }
      kept = keep;
    }
    if (last) break;
  }
  return decided(matcher.End(buffer_.get() + keptAt, kept));
}

std::size_t ContentReader::Settle(std::size_t keptAt, std::size_t kept, std::uint64_t at) {
  const std::size_t lead = Lead(at, kept);
  if (kept > 0 && lead != keptAt) std::memmove(buffer_.get() + lead, buffer_.get() + keptAt, kept);
  return lead;
}
