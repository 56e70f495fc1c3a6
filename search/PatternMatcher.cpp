/*
 * Compiles a search pattern and tests file content against it in two stages: a cheap scan for
 * required literals as pieces arrive, then one engine search at the end. Begin resets the state,
 * Feed scans until a literal turns up, and End decides. Feed returns false even after finding a
 * literal, since only the engine can confirm a match.
 */
#include "PatternMatcher.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <new>

#include "NeedleScanner.h"
#include "RequiredLiteral.h"

struct CompiledPattern::Engine {
  boost::regex expression;
  std::vector<NeedleScanner> literals;
};

CompiledPattern::CompiledPattern(const std::string& pattern) {
  const std::string expression = "(" + pattern + ")";
  // Compiled first, so a rejected pattern throws before any literals are derived from it.
  boost::regex compiled(expression);
  const LiteralSet set = RequiredLiterals(expression);
  literals_ = set.any;
  caseless_ = set.caseless;
  engine_.reset(new Engine{std::move(compiled), {}});
  for (const std::string& literal : literals_) {
    longest_ = std::max(longest_, literal.size());
    engine_->literals.emplace_back(caseless_ ? NeedleScanner::AsciiCaseless(literal)
                                             : NeedleScanner::Exact(literal));
  }
}

CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::HoldsLiteral(const char* bytes, std::size_t size) const {
  // Without known literals nothing can be ruled out, so the engine has to decide.
  if (engine_->literals.empty()) return true;
  for (const NeedleScanner& literal : engine_->literals)
    if (literal.Find(bytes, size, 0) != NeedleScanner::npos) return true;
  return false;
}

bool CompiledPattern::Search(const char* begin, const char* end) const {
  boost::cmatch match;
  return boost::regex_search(begin, end, match, engine_->expression);
}

PatternMatcher::PatternMatcher(const std::string& pattern)
    : pattern_(std::make_shared<CompiledPattern>(pattern)), runsEngine_(true) {}

PatternMatcher::PatternMatcher(std::shared_ptr<const CompiledPattern> pattern, bool runsEngine)
    : pattern_(std::move(pattern)), runsEngine_(runsEngine) {}

PatternMatcher::~PatternMatcher() = default;

void PatternMatcher::Begin(std::uint64_t) {
  fed_ = scanned_ = 0;
  // With no literals the scan is skipped and End goes straight to the engine.
  literalSeen_ = pattern_->Literals().empty();
}

bool PatternMatcher::Feed(const char* bytes, std::size_t size, std::size_t) {
  // bytes holds the whole content so far (Keep).
  fed_ = size;
  if (!literalSeen_) {
    // A literal that straddles the previous piece's end begins within its last bytes.
    const std::size_t longest = pattern_->LongestLiteral();
    // With 10 bytes scanned and a longest literal of 4, scanning resumes at 7, the earliest start
    // that reaches past byte 9.
    const std::size_t from = scanned_ + 1 > longest ? scanned_ + 1 - longest : 0;
    literalSeen_ = pattern_->HoldsLiteral(bytes + from, size - from);
    scanned_ = size;
  }
  return false;
}

bool PatternMatcher::End(const char* tail, std::size_t size) {
  if (!literalSeen_) return false;
  if (!runsEngine_) throw LeftToWorker();
  try {
    return pattern_->Search(tail, tail + size);
  } catch (const std::bad_alloc&) {
    // bad_alloc is not a runtime_error, so it needs its own handler to become MatcherGaveUp.
    throw MatcherGaveUp("out of memory");
  } catch (const std::runtime_error& error) {
    throw MatcherGaveUp(error.what());
  }
}
