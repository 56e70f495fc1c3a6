/*
 * Streams content through a decoder into a window of UTF-16 text and looks there for the
 * upper-cased needle. Feed and End both add text and then call Scan, which trims the window
 * between pieces.
 */
#include "PlainMatcher.h"

#include "../platform/TextCodec.h"
#include "../platform/WideText.h"

bool PlainTest(const std::string& searchText, std::string_view content, const TextCodec& codec) {
  return Pos(UpperCase(codec.Decode(searchText)), UpperCase(codec.Decode(content))) > 0;
}

PlainMatcher::PlainMatcher(const std::string& searchText, const TextCodec& codec)
    : needle_(UpperCase(codec.Decode(searchText))), decoder_(codec.NewDecoder()) {}

PlainMatcher::~PlainMatcher() = default;

void PlainMatcher::Begin(std::uint64_t) {
  decoder_->Decode(nullptr, 0, true, window_);  // drops what an abandoned file left behind
  window_.clear();
}

bool PlainMatcher::Feed(const char* bytes, std::size_t size, std::size_t) {
  decoder_->Decode(bytes, size, false, window_);
  return Scan();
}

bool PlainMatcher::End(const char*, std::size_t) {
  // The final flush may still release text held back from an incomplete sequence, so the window is
  // scanned once more.
  decoder_->Decode(nullptr, 0, true, window_);
  return Scan();
}

bool PlainMatcher::Scan() {
  // An empty needle never matches here, and needle_.size() - 1 below cannot wrap.
  if (needle_.empty()) return false;
  for (char16_t& c : window_) c = UpperCaseUnit(c);
  if (window_.find(needle_) != std::u16string::npos) return true;
  // Keep what could still begin a match that ends in the next piece.
  const std::size_t keep = needle_.size() - 1;
  // A needle of 5 units keeps the last 4.
  if (window_.size() > keep) window_.erase(0, window_.size() - keep);
  return false;
}
