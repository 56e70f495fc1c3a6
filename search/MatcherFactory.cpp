#include "MatcherFactory.h"

#include "../platform/TextCodec.h"
#include "../platform/WideText.h"
#include "BytePlainMatcher.h"
#include "PatternMatcher.h"
#include "PlainMatcher.h"

MatcherFactory::MatcherFactory(const std::string& text, const TextCodec& codec)
    : text_(text), codec_(codec) {
  if (Pos(u"*", UpperCase(codec.Decode(text))) > 0)
    pattern_ = std::make_shared<CompiledPattern>(text);
  else
    bytes_ = BytePlainSearch::Plan(text, codec);
}

MatcherFactory::~MatcherFactory() = default;

std::unique_ptr<ContentMatcher> MatcherFactory::New(bool forHelper) const {
  if (pattern_) return std::make_unique<PatternMatcher>(pattern_, !forHelper);
  if (bytes_) return std::make_unique<BytePlainMatcher>(bytes_);
  return std::make_unique<PlainMatcher>(text_, codec_);
}
