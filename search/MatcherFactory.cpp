/*
 * Settles once per run how content is tested, then hands out matchers that share the prepared
 * plan. The constructor fills pattern_ and perhaps streaming_, or else perhaps bytes_; New takes
 * the first one set and falls back to decoding.
 */
#include "MatcherFactory.h"

#include "../platform/TextCodec.h"
#include "../platform/WideText.h"
#include "BytePlainMatcher.h"
#include "PatternMatcher.h"
#include "PlainMatcher.h"
#include "StreamingPattern.h"

MatcherFactory::MatcherFactory(const std::string& text, const TextCodec& codec)
    : text_(text), codec_(codec) {
  if (Pos(u"*", UpperCase(codec.Decode(text))) > 0) {
    // Boost judges the pattern first; what the translation cannot prove equal stays on Boost.
    pattern_ = std::make_shared<CompiledPattern>(text);
    streaming_ = StreamingPattern::Compile(text);
  } else {
    bytes_ = BytePlainSearch::Plan(text, codec);
  }
}

MatcherFactory::~MatcherFactory() = default;

std::unique_ptr<ContentMatcher> MatcherFactory::New(bool forHelper) const {
  // Tested before pattern_, which is set too whenever streaming_ is.
  if (streaming_) return std::make_unique<StreamingMatcher>(streaming_);
  if (pattern_) return std::make_unique<PatternMatcher>(pattern_, !forHelper);
  if (bytes_) return std::make_unique<BytePlainMatcher>(bytes_);
  return std::make_unique<PlainMatcher>(text_, codec_);
}
