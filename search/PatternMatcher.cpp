#include "PatternMatcher.h"

#include <boost/regex.hpp>
#include <new>

#include "NeedleScanner.h"
#include "RequiredLiteral.h"

struct CompiledPattern::Engine {
  boost::regex expression;
  std::unique_ptr<NeedleScanner> literal;  // none when the literal is empty
};

CompiledPattern::CompiledPattern(const std::string& pattern) {
  const std::string expression = "(" + pattern + ")";
  boost::regex compiled(expression);
  literal_ = RequiredLiteral(expression);
  engine_.reset(new Engine{std::move(compiled), nullptr});
  if (!literal_.empty())
    engine_->literal = std::make_unique<NeedleScanner>(NeedleScanner::Exact(literal_));
}

CompiledPattern::~CompiledPattern() = default;

std::size_t CompiledPattern::FindLiteral(const char* bytes, std::size_t size,
                                         std::size_t from) const {
  if (!engine_->literal) return from <= size ? from : NeedleScanner::npos;
  return engine_->literal->Find(bytes, size, from);
}

bool CompiledPattern::Search(const char* begin, const char* end) const {
  boost::cmatch match;
  return boost::regex_search(begin, end, match, engine_->expression);
}

PatternMatcher::PatternMatcher(std::shared_ptr<const CompiledPattern> pattern, bool runsEngine)
    : pattern_(std::move(pattern)), runsEngine_(runsEngine) {}

PatternMatcher::~PatternMatcher() = default;

void PatternMatcher::Begin() {
  holdsAll_ = runsEngine_;
  keep_ = 0;
  literalSeen_ = pattern_->Literal().empty();
  reason_.clear();
}

Verdict PatternMatcher::Feed(const char* bytes, std::size_t size, std::size_t kept) {
  if (!literalSeen_) {
    // A literal that straddles the seam begins within the kept bytes.
    const std::size_t seam = pattern_->Literal().size() - 1;
    const std::size_t from = kept > seam ? kept - seam : 0;
    literalSeen_ = pattern_->FindLiteral(bytes, size, from) != NeedleScanner::npos;
  }
  if (literalSeen_ && !runsEngine_) return Verdict::NeedsWorker;
  if (holdsAll_ && size > kLargestContent) {
    // Not held any more; content without the literal still cannot match.
    holdsAll_ = false;
    if (literalSeen_) return GiveUp("too large for a pattern search");
  }
  if (!holdsAll_ && literalSeen_) return GiveUp("too large for a pattern search");
  const std::size_t seam = pattern_->Literal().empty() ? 0 : pattern_->Literal().size() - 1;
  keep_ = holdsAll_ ? size : std::min(size, seam);
  return Verdict::Undecided;
}

Verdict PatternMatcher::End(const char* tail, std::size_t size) {
  if (!literalSeen_) return Verdict::NoMatch;
  if (!runsEngine_) return Verdict::NeedsWorker;
  if (!holdsAll_) return GiveUp("too large for a pattern search");
  try {
    return pattern_->Search(tail, tail + size) ? Verdict::Match : Verdict::NoMatch;
  } catch (const std::bad_alloc&) {
    return GiveUp("out of memory");
  } catch (const std::runtime_error& error) {
    return GiveUp(error.what());
  }
}

Verdict PatternMatcher::GiveUp(std::string reason) {
  reason_ = std::move(reason);
  return Verdict::GaveUp;
}
