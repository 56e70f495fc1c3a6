#pragma once
// Tests the content of one file at a time, fed in pieces as it is read. One matcher serves a
// whole run on the worker thread; it is not shared between threads.
#include <cstddef>
#include <stdexcept>
#include <string>

class ContentMatcher {
 public:
  virtual ~ContentMatcher() = default;
  // A new file begins.
  virtual void Begin() = 0;
  // The next piece of the content; it holds no zero byte. True once the file is known to match,
  // after which the reader feeds no more.
  virtual bool Feed(const char* bytes, std::size_t size) = 0;
  // The content has ended: whether the file matches. May throw MatcherGaveUp.
  virtual bool End() = 0;
};

// The matcher could not decide for this file (the engine's complexity bound, memory); the file
// is skipped with this message as its reason and the run goes on.
class MatcherGaveUp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
