#pragma once
// The content test of one run: decides the mode once (pattern mode when the text holds "*"),
// compiles the pattern or plans the byte search once, and makes a matcher for each thread of the
// run. Plain mode searches bytes where that is exactly equal to decoding, and decodes otherwise.
#include <memory>
#include <string>

#include "ContentMatcher.h"

class TextCodec;
class CompiledPattern;
class BytePlainSearch;
class StreamingPattern;

class MatcherFactory {
 public:
  // text is in the run's encoding; codec decodes it and the content in plain mode. Throws the
  // engine's regex_error for a pattern it rejects.
  MatcherFactory(const std::string& text, const TextCodec& codec);
  ~MatcherFactory();

  bool PatternMode() const { return pattern_ != nullptr; }
  // Plain mode searches bytes without decoding.
  bool SearchesBytes() const { return bytes_ != nullptr; }
  // Pattern mode runs on Hyperscan, on every thread and in bounded memory.
  bool Streams() const { return streaming_ != nullptr; }
  // A matcher for the worker's thread, or for a helper's (which leaves files that need the
  // expression engine to the worker).
  std::unique_ptr<ContentMatcher> New(bool forHelper = false) const;

 private:
  std::string text_;
  const TextCodec& codec_;
  std::shared_ptr<const CompiledPattern> pattern_;
  std::shared_ptr<const BytePlainSearch> bytes_;
  std::shared_ptr<const StreamingPattern> streaming_;
};
