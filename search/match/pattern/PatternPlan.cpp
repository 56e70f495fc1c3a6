/*
 * Settles the choice of engine once, in the constructor, so that New only wraps the shared
 * compiled parts in a fresh matcher.
 */
#include "search/match/pattern/PatternPlan.h"

#include <boost/regex.hpp>
#include <utility>

#include "search/match/pattern/PatternComments.h"
#include "search/match/pattern/PatternMatcher.h"
#include "search/match/pattern/PatternTranslation.h"
#include "search/match/pattern/StreamingPattern.h"

PatternPlan::PatternPlan(const std::string& typed) {
  const std::string pattern = WithoutHangingComments(typed);
  boost::regex judged("(" + pattern + ")");  // before the parser reads it
  PatternAnalysis analysis = AnalyzePattern(pattern);
  exact_ = StreamingPattern::Build(analysis.exact, pattern, false);
  // Tried only when the exact build gave nullptr; if this one does too, New passes on a null
  // filter.
  if (!exact_) prefilter_ = StreamingPattern::Build(analysis.prefilter, pattern, true);
  compiled_ = std::make_shared<CompiledPattern>(pattern, std::move(analysis.literals));
}

PatternPlan::~PatternPlan() = default;

std::unique_ptr<ContentMatcher> PatternPlan::New(bool onWorker, const StopToken* stop) const {
  // An exact pattern needs neither onWorker nor stop, since no content is left to Boost.
  if (exact_) return std::make_unique<StreamingMatcher>(exact_);
  return std::make_unique<PatternMatcher>(compiled_, onWorker, prefilter_, stop);
}
