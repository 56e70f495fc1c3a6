#pragma once
// Pattern mode: the search text as a regular expression, "(" + text + ")", default flags,
// compiled once per run and searched over the whole content's bytes. Content without the
// expression's required literals (one of them, for an alternation) cannot match and never
// reaches the engine.
#include <memory>
#include <string>
#include <vector>

#include "ContentMatcher.h"

class CompiledPattern {
 public:
  // Throws the engine's regex_error for a text it rejects.
  explicit CompiledPattern(const std::string& pattern);
  ~CompiledPattern();
  // Every match holds one of these bytes (ASCII letters in either case when Caseless); none
  // when no such set could be found.
  const std::vector<std::string>& Literals() const { return literals_; }
  bool Caseless() const { return caseless_; }
  std::size_t LongestLiteral() const { return longest_; }
  // Whether one of the literals occurs in bytes.
  bool HoldsLiteral(const char* bytes, std::size_t size) const;
  // The engine alone over the whole content; may throw the engine's errors.
  bool Search(const char* begin, const char* end) const;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::vector<std::string> literals_;
  bool caseless_ = false;
  std::size_t longest_ = 0;
};

class PatternMatcher final : public ContentMatcher {
 public:
  explicit PatternMatcher(const std::string& pattern);  // throws the engine's regex_error
  // With runsEngine false, End throws LeftToWorker for content that holds the literal.
  explicit PatternMatcher(std::shared_ptr<const CompiledPattern> pattern, bool runsEngine = true);
  ~PatternMatcher() override;
  void Begin(std::uint64_t size) override;
  bool Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  // The engine needs the whole content: the reader keeps it all in its buffer.
  std::size_t Keep() const override { return fed_; }
  bool End(const char* tail, std::size_t size) override;

 private:
  std::shared_ptr<const CompiledPattern> pattern_;
  bool runsEngine_;
  std::size_t fed_ = 0;
  std::size_t scanned_ = 0;  // the literal is not in the content before this
  bool literalSeen_ = false;
};
