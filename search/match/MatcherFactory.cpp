/*
 * Chooses the content test once, in the constructor, and hands the resulting plan to the matchers
 * that New makes later.
 */
#include "search/match/MatcherFactory.h"

#include "search/Query.h"
#include "search/match/pattern/PatternPlan.h"
#include "search/match/plain/BytePlainMatcher.h"
#include "search/match/plain/CodePageProfile.h"
#include "search/match/plain/PlainMatcher.h"

MatcherFactory::MatcherFactory(const Query& query, const StopToken* stop)
    : query_(query), stop_(stop) {
  if (query.PatternMode())
    pattern_ = std::make_shared<PatternPlan>(query.Text());
  else
    bytes_ = BytePlainSearch::Plan(query.Wide(), query.Codec());
}

MatcherFactory::~MatcherFactory() = default;

void MatcherFactory::Prepare(const TextCodec& codec) { ProfileOf(codec); }

std::unique_ptr<ContentMatcher> MatcherFactory::New(Thread thread) const {
  // In plain mode a null bytes_ means that Plan gave no byte search, so the decoding matcher takes
  // over.
  if (pattern_) return pattern_->New(thread == Thread::Worker, stop_);
  if (bytes_) return std::make_unique<BytePlainMatcher>(bytes_);
  return std::make_unique<PlainMatcher>(query_.Wide(), query_.Codec());
}
