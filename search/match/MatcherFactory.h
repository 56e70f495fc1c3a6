#pragma once
// The content test of one run, planned once from its query: compiles the pattern, or plans the
// byte search, and makes a matcher for each thread of the run. Plain mode searches bytes where
// that is exactly equal to decoding, and decodes otherwise.
#include <memory>

#include "search/match/ContentMatcher.h"

class Query;
class CompiledPattern;
class BytePlainSearch;
class StreamingPattern;

class MatcherFactory {
 public:
  // Throws the engine's regex_error for a pattern it rejects. The query outlives the factory.
  explicit MatcherFactory(const Query& query);
  ~MatcherFactory();

  // A matcher for the worker's thread, or for a helper's (which leaves to the worker the files
  // that need the expression engine).
  enum class Thread { Worker, Helper };
  std::unique_ptr<ContentMatcher> New(Thread thread) const;

 private:
  const Query& query_;
  std::shared_ptr<const CompiledPattern> pattern_;
  std::shared_ptr<const BytePlainSearch> bytes_;
  std::shared_ptr<const StreamingPattern> streaming_;
  std::shared_ptr<const StreamingPattern> prefilter_;  // for a pattern that stays with Boost
};
