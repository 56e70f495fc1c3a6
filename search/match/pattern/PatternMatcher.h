#pragma once
// Pattern mode on Boost.Regex: the search text as a regular expression, "(" + text + ")",
// default flags, compiled once per run and searched over the whole content's bytes. Content
// without the expression's required literals (one of them, for an alternation) cannot match and
// never reaches the engine; nor does content where the pattern's widened translation, scanned by
// Hyperscan as the pieces come, finds no match.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "search/match/ContentMatcher.h"
#include "search/match/pattern/RequiredLiteral.h"

class NeedleScanner;
class StopToken;
class StreamingMatcher;
class StreamingPattern;

class CompiledPattern {
 public:
  // Throws the engine's regex_error for a text it rejects. Every match holds one of literals
  // (AnalyzePattern's); none when no such set was found.
  CompiledPattern(const std::string& pattern, std::vector<pattern::Literal> literals);
  // The same, with the literals read from the pattern here.
  explicit CompiledPattern(const std::string& pattern);
  ~CompiledPattern();
  const std::vector<pattern::Literal>& Literals() const { return literals_; }
  std::size_t LongestLiteral() const { return longest_; }
  // Whether one of the literals occurs in bytes.
  bool HoldsLiteral(const char* bytes, std::size_t size) const;
  // The engine alone over the whole content; may throw the engine's errors, and EngineStopped
  // once stop (when given) is requested.
  bool Search(const char* begin, const char* end, const StopToken* stop = nullptr) const;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::vector<pattern::Literal> literals_;
  std::size_t longest_ = 0;
};

class PatternMatcher final : public ContentMatcher {
 public:
  // The engine holds the whole content; a content larger than this is not held (1 GiB).
  static constexpr std::size_t kLargestContent = std::size_t(1) << 30;

  // On the worker's thread the matcher runs the engine; on a helper's it only looks for the
  // literal (and the filter's match) and leaves content that holds it to the worker. A stop
  // (when given) ends the engine's search of a file: Stopped.
  PatternMatcher(std::shared_ptr<const CompiledPattern> pattern, bool runsEngine,
                 std::shared_ptr<const StreamingPattern> prefilter = nullptr,
                 const StopToken* stop = nullptr);
  ~PatternMatcher() override;
  void Begin() override;
  // Nothing is decided before the filter, which holds its first piece.
  std::size_t FirstPiece() const override;
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  Verdict End(const char* tail, std::size_t size) override;

 private:
  std::shared_ptr<const CompiledPattern> pattern_;
  bool runsEngine_;
  const StopToken* stop_;
  std::unique_ptr<StreamingMatcher> prefilter_;
  bool holdsAll_ = true;     // the bytes fed so far are all kept for the engine
  bool literalSeen_ = false;
  bool mayMatch_ = true;     // the filter found a match so far, or there is none
};
