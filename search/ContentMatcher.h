#pragma once
// Tests the content of one file at a time, fed in pieces as it is read. One matcher serves a
// whole run on one thread; it is not shared between threads.
//
// A matcher may ask for the end of one piece again at the start of the next (Keep), so that it
// sees a match across the seam without copying: the reader moves those bytes to the front of its
// buffer and reads the next piece behind them.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class ContentMatcher {
 public:
  virtual ~ContentMatcher() = default;
  // A new file begins; size is what the file held when it was opened (0 when unknown).
  virtual void Begin(std::uint64_t size) = 0;
  // bytes[0, size): the last `kept` bytes of the previous piece, then the content's next piece;
  // none of them is zero. True once the file is known to match, after which the reader feeds no
  // more.
  virtual bool Feed(const char* bytes, std::size_t size, std::size_t kept) = 0;
  // How many bytes at the end of the last piece to present again.
  virtual std::size_t Keep() const { return 0; }
  // The content has ended; tail holds the last Keep() bytes of it. Whether the file matches.
  // May throw MatcherGaveUp.
  virtual bool End(const char* tail, std::size_t size) = 0;
};

// A matcher on a helper thread leaves the file to the worker: the expression engine runs on the
// worker's thread only.
class LeftToWorker : public std::runtime_error {
 public:
  LeftToWorker() : std::runtime_error("left to the worker") {}
};

// The matcher could not decide for this file (the engine's complexity bound, memory); the file
// is skipped with this message as its reason and the run goes on.
class MatcherGaveUp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
