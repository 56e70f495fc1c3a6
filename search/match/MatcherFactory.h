#pragma once
// The content test of one run, planned once from its query: pattern mode's plan, or plain mode's
// byte search where that is exactly equal to decoding, and the decoding matcher otherwise. Makes
// a matcher for each thread of the run.
#include <memory>

#include "search/match/ContentMatcher.h"

class Query;
class BytePlainSearch;
class PatternPlan;
class StopToken;
class TextCodec;

class MatcherFactory {
 public:
  // Throws the engine's regex_error for a pattern it rejects. The query outlives the factory,
  // and so does stop, which (when given) ends the worker's engine in the middle of a file.
  explicit MatcherFactory(const Query& query, const StopToken* stop = nullptr);
  ~MatcherFactory();

  // Does once, ahead of the first run, what planning a plain run reading codec takes long over
  // the first time (what the code page does with every byte and pair, probed through iconv):
  // for a program to call while its user is still busy. Any thread; a run waits for it.
  static void Prepare(const TextCodec& codec);

  // A matcher for the worker's thread, or for a helper's (which leaves to the worker the files
  // that need the expression engine).
  enum class Thread { Worker, Helper };
  std::unique_ptr<ContentMatcher> New(Thread thread) const;

 private:
  const Query& query_;
  const StopToken* stop_;
  std::shared_ptr<const PatternPlan> pattern_;
  std::shared_ptr<const BytePlainSearch> bytes_;
};
