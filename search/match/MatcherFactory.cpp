#include "search/match/MatcherFactory.h"

#include "search/match/plain/BytePlainMatcher.h"
#include "search/match/pattern/PatternMatcher.h"
#include "search/match/plain/PlainMatcher.h"
#include "search/Query.h"
#include "search/match/pattern/StreamingPattern.h"

MatcherFactory::MatcherFactory(const Query& query) : query_(query) {
  if (query.PatternMode()) {
    // Boost judges the pattern first; what the translation cannot prove equal stays on Boost.
    pattern_ = std::make_shared<CompiledPattern>(query.Text());
    streaming_ = StreamingPattern::Compile(query.Text());
    // Boost then runs only on content where a widened translation finds a match.
    if (!streaming_) prefilter_ = StreamingPattern::CompilePrefilter(query.Text());
  } else {
    bytes_ = BytePlainSearch::Plan(query.Wide(), query.Codec());
  }
}

MatcherFactory::~MatcherFactory() = default;

std::unique_ptr<ContentMatcher> MatcherFactory::New(Thread thread) const {
  if (streaming_) return std::make_unique<StreamingMatcher>(streaming_);
  if (pattern_)
    return std::make_unique<PatternMatcher>(pattern_, thread == Thread::Worker, prefilter_);
  if (bytes_) return std::make_unique<BytePlainMatcher>(bytes_);
  return std::make_unique<PlainMatcher>(query_.Wide(), query_.Codec());
}
