/*
 * Decodes each piece onto the end of a window, upper-cases it and looks for the needle there; End
 * flushes the decoder and turns an undecided search into NoMatch.
 */
#include "search/match/plain/PlainMatcher.h"

#include "platform/TextCodec.h"
#include "platform/WideText.h"

PlainMatcher::PlainMatcher(std::u16string_view text, const TextCodec& codec)
    : needle_(UpperCase(text)), decoder_(codec.NewDecoder()) {}

PlainMatcher::~PlainMatcher() = default;

void PlainMatcher::Begin() {
  decoder_->Decode(nullptr, 0, true, window_);  // drops what an abandoned file left behind
  window_.clear();
}

Verdict PlainMatcher::Feed(const char* bytes, std::size_t size, std::size_t) {
  decoder_->Decode(bytes, size, false, window_);
  return Scan();
}

Verdict PlainMatcher::End(const char*, std::size_t) {
  decoder_->Decode(nullptr, 0, true, window_);
  return Scan() == Verdict::Match ? Verdict::Match : Verdict::NoMatch;
}

Verdict PlainMatcher::Scan() {
  // Also keeps size() - 1 below from wrapping.
  if (needle_.empty()) return Verdict::Undecided;
  for (char16_t& c : window_) c = UpperCaseUnit(c);
  if (window_.find(needle_) != std::u16string::npos) return Verdict::Match;
  // Keep what could still begin a match that ends in the next piece.
  const std::size_t keep = needle_.size() - 1;
  // For a needle of 5 units the last 4 stay: enough for a match across the seam, too few to hold a
  // whole one.
  if (window_.size() > keep) window_.erase(0, window_.size() - keep);
  return Verdict::Undecided;
}
