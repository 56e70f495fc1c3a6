#pragma once
// Tests the content of one file at a time, fed in pieces as it is read. One matcher serves a
// whole run on one thread; it is not shared between threads.
//
// A matcher may ask for the end of one piece again at the start of the next (Keep), so that it
// sees a match across the seam without copying: the reader moves those bytes to the front of its
// buffer and reads the next piece behind them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// What is known of a file. A matcher answers the first five; the reader of the file adds the
// last three, for a file whose content never reached the matcher whole.
enum class Verdict {
  Undecided,    // feed on
  NoMatch,
  Match,
  NeedsWorker,  // only the worker's thread may decide it (the expression engine runs there)
  GaveUp,       // cannot be decided (the engine's bound, memory): skipped, for Reason()
  Unreadable,   // could not be opened or read: skipped, for the reader's reason
  Stopped,      // a stop ended its reading
  Abandoned,    // a read of it had not answered at a stop: it was let go, still waiting
};

class ContentMatcher {
 public:
  virtual ~ContentMatcher() = default;
  // A new file begins.
  virtual void Begin() = 0;
  // How much of a file to read before the first Feed: 0 for a whole chunk. Most matches lie near
  // the start, so a matcher that decides as the content comes asks for a small first piece and
  // may spare the rest; one that holds its first piece until the next comes gains nothing from
  // it but one more read.
  virtual std::size_t FirstPiece() const { return kSmallFirstPiece; }
  static constexpr std::size_t kSmallFirstPiece = std::size_t(8) << 10;
  // bytes[0, size): the last `kept` bytes of the previous piece, then the content's next piece;
  // none of them is zero. Undecided, or what is already known of the file: the reader then
  // feeds no more.
  virtual Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) = 0;
  // How many bytes at the end of the last piece to present again.
  std::size_t Keep() const { return keep_; }
  // The content has ended; tail holds the last Keep() bytes of it. Anything but Undecided.
  virtual Verdict End(const char* tail, std::size_t size) = 0;
  // Why the matcher gave up on the file.
  const std::string& Reason() const { return reason_; }

 protected:
  std::size_t keep_ = 0;  // what Keep() answers; set by Feed
  Verdict GiveUp(std::string reason) {
    reason_ = std::move(reason);
    return Verdict::GaveUp;
  }

 private:
  std::string reason_;
};
