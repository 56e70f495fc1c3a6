/*
 * Puts two tests before the Boost engine: a scan for literals and an optional streaming filter.
 * Feed runs both piece by piece; once both have passed, a helper's matcher hands the file to the
 * worker, while the worker's goes on holding the whole content through keep_. End runs the engine
 * over that content, unless a test has ruled the file out. Begin comes before each file, since it
 * resets what the tests have found.
 */
#include "search/match/pattern/PatternMatcher.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <new>

#include "search/match/plain/NeedleScanner.h"
#include "search/match/pattern/PatternTranslation.h"
#include "search/match/pattern/StoppableSearch.h"
#include "search/match/pattern/StreamingPattern.h"

struct CompiledPattern::Engine {
  boost::regex expression;
  std::vector<NeedleScanner> literals;
};

CompiledPattern::CompiledPattern(const std::string& pattern, std::vector<pattern::Literal> literals)
    : engine_(new Engine{boost::regex("(" + pattern + ")"), {}}), literals_(std::move(literals)) {
  for (const pattern::Literal& literal : literals_) {
    longest_ = std::max(longest_, literal.size());
    engine_->literals.emplace_back(literal);
  }
}

namespace {

std::vector<pattern::Literal> JudgedLiterals(const std::string& pattern) {
  boost::regex("(" + pattern + ")");  // Boost judges a pattern before the parser reads it
  return AnalyzePattern(pattern).literals;
}

}  // namespace

CompiledPattern::CompiledPattern(const std::string& pattern)
    : CompiledPattern(pattern, JudgedLiterals(pattern)) {}

CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::HoldsLiteral(const char* bytes, std::size_t size) const {
  // Without literals there is nothing to rule content out by, so all of it passes.
  if (engine_->literals.empty()) return true;
  for (const NeedleScanner& literal : engine_->literals)
    if (literal.Find(bytes, size, 0) != NeedleScanner::npos) return true;
  return false;
}

bool CompiledPattern::Search(const char* begin, const char* end, const StopToken* stop) const {
  return StoppableSearch(engine_->expression, begin, end, stop);
}

PatternMatcher::PatternMatcher(std::shared_ptr<const CompiledPattern> pattern, bool runsEngine,
                               std::shared_ptr<const StreamingPattern> prefilter,
                               const StopToken* stop)
    : pattern_(std::move(pattern)), runsEngine_(runsEngine), stop_(stop) {
  if (prefilter) prefilter_ = std::make_unique<StreamingMatcher>(std::move(prefilter));
}

PatternMatcher::~PatternMatcher() = default;

void PatternMatcher::Begin() {
  // A helper never runs the engine, so it has no need to hold the content from the start.
  holdsAll_ = runsEngine_;
  keep_ = 0;
  literalSeen_ = pattern_->Literals().empty();
  mayMatch_ = !prefilter_;
  if (prefilter_) prefilter_->Begin();
}

std::size_t PatternMatcher::FirstPiece() const {
  return prefilter_ ? prefilter_->FirstPiece() : ContentMatcher::FirstPiece();
}

Verdict PatternMatcher::Feed(const char* bytes, std::size_t size, std::size_t kept) {
  if (!literalSeen_) {
    // A literal that straddles the seam begins within the kept bytes.
    const std::size_t seam = pattern_->LongestLiteral() - 1;
    // Earlier kept bytes were already scanned: with a longest literal of 6 and 100 kept bytes, the
    // scan starts at 95.
    const std::size_t from = kept > seam ? kept - seam : 0;
    literalSeen_ = pattern_->HoldsLiteral(bytes + from, size - from);
  }
  // The filter reads each byte once; it may hold its first piece, which is then kept for it. A
  // filter that cannot tell lets the content through.
  if (!mayMatch_) mayMatch_ = prefilter_->Feed(bytes, size, kept) != Verdict::Undecided;
  const bool needsEngine = literalSeen_ && mayMatch_;
  if (needsEngine && !runsEngine_) return Verdict::NeedsWorker;
  // While everything is held, each piece begins with all the content before it, so size is the
  // file's length so far.
  if (holdsAll_ && size > kLargestContent) {
    // Not held any more; content that cannot match still cannot.
    holdsAll_ = false;
    if (needsEngine) return GiveUp("too large for a pattern search");
  }
  // The start of the content is gone by now, so the engine could no longer search it whole.
  if (!holdsAll_ && needsEngine) return GiveUp("too large for a pattern search");
  const std::size_t seam = pattern_->Literals().empty() ? 0 : pattern_->LongestLiteral() - 1;
  // With a longest literal of 6, a matcher that no longer holds everything keeps 5 bytes, enough
  // for a literal cut by the seam.
  keep_ = holdsAll_ ? size : std::min(size, seam);
  if (!mayMatch_) keep_ = std::max(keep_, prefilter_->Keep());
  return Verdict::Undecided;
}

Verdict PatternMatcher::End(const char* tail, std::size_t size) {
  if (!literalSeen_) return Verdict::NoMatch;
  if (!mayMatch_) {
    // The tail may be longer than the filter asked for, so it gets only its own last bytes.
    const std::size_t held = std::min(size, prefilter_->Keep());
    if (prefilter_->End(tail + size - held, held) == Verdict::NoMatch) return Verdict::NoMatch;
  }
  if (!runsEngine_) return Verdict::NeedsWorker;
  if (!holdsAll_) return GiveUp("too large for a pattern search");
  try {
    return pattern_->Search(tail, tail + size, stop_) ? Verdict::Match : Verdict::NoMatch;
  } catch (const EngineStopped&) {
    return Verdict::Stopped;
  } catch (const std::bad_alloc&) {
    return GiveUp("out of memory");
  } catch (const std::runtime_error& error) {
    // An engine that fails during the search costs this file only, with its message as the reason.
    return GiveUp(error.what());
  }
}
