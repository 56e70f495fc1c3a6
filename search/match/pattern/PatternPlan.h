#pragma once
// Pattern mode for one run, planned once: Boost.Regex judges the pattern (a pattern it rejects
// ends the run with its message); the pattern is parsed once, and what the translation proves
// equal runs on Hyperscan, streaming, on every thread. What it cannot prove stays on Boost, which
// then sees only content that holds one of the pattern's required literals and where the
// widened translation finds a match.
#include <memory>
#include <string>

#include "search/match/ContentMatcher.h"

class CompiledPattern;
class StopToken;
class StreamingPattern;

class PatternPlan {
 public:
  // Throws the engine's regex_error for a pattern it rejects, and std::runtime_error for one
  // the engine could not be given (WithoutHangingComments).
  explicit PatternPlan(const std::string& pattern);
  ~PatternPlan();

  // A matcher for the worker's thread, or for a helper's, which leaves to the worker the
  // content only Boost can decide. stop, when given, ends Boost's search of a file.
  std::unique_ptr<ContentMatcher> New(bool onWorker, const StopToken* stop = nullptr) const;

  // The parts, for tests: Boost with its literals; the exact translation, or nullptr; the
  // widened one for a pattern that stays with Boost, or nullptr.
  const std::shared_ptr<const CompiledPattern>& Compiled() const { return compiled_; }
  const std::shared_ptr<const StreamingPattern>& Exact() const { return exact_; }
  const std::shared_ptr<const StreamingPattern>& Prefilter() const { return prefilter_; }

 private:
  std::shared_ptr<const CompiledPattern> compiled_;
  std::shared_ptr<const StreamingPattern> exact_;
  std::shared_ptr<const StreamingPattern> prefilter_;
};
