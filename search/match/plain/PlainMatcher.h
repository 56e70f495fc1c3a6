#pragma once
// Plain mode: the upper-cased search text in the upper-cased content, both as UTF-16, the content
// decoded with the run's codec. Decodes the content as it streams, keeping only what a match
// across two pieces needs. The run uses it where searching bytes cannot be shown equal.
#include <memory>
#include <string>
#include <string_view>

#include "search/match/ContentMatcher.h"

class TextCodec;
class TextDecoder;

class PlainMatcher final : public ContentMatcher {
 public:
  // text is the search text as the run reads it (Query::Wide).
  PlainMatcher(std::u16string_view text, const TextCodec& codec);
  ~PlainMatcher() override;
  void Begin() override;
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  Verdict End(const char* tail, std::size_t size) override;

 private:
  Verdict Scan();

  std::u16string needle_;  // upper-cased
  std::unique_ptr<TextDecoder> decoder_;
  std::u16string window_;  // the tail of the previous piece, then the new text
};
