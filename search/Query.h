#pragma once
// The search text of one run, taken once from the text as typed and the reading mode: its bytes
// in the run's encoding (the ANSI code page, or UTF-8 in UTF-8 mode), the codec that reads the
// content, and the mode (pattern mode when the text holds "*"). Everything downstream reads the
// text from here; nothing encodes or decodes it again.
#include <string>
#include <string_view>

class TextCodec;

class Query {
 public:
  Query(std::u16string_view typed, bool utf8);

  // The text in the run's encoding: what the pattern engine compiles, and what plain mode's
  // needle is decoded from. In pattern mode what stands in for a character the code page lacks
  // is escaped, so that it is matched as the text it is ("xyz\\?q*" for "xyz😀q*").
  const std::string& Text() const { return text_; }
  // The text in the run's encoding, decoded with the run's codec: in ANSI mode, the typed text
  // with what the code page cannot represent already replaced. Plain mode's needle.
  const std::u16string& Wide() const { return wide_; }
  bool Utf8() const { return utf8_; }
  bool PatternMode() const { return pattern_; }
  const TextCodec& Codec() const { return codec_; }

  // A message of the expression engine, which may quote Text(), as UTF-8 for showing. Where
  // Text() is not what was typed (the code page lacks some of it), the typed text follows.
  std::string Shown(std::string_view message) const;

 private:
  bool utf8_;
  const TextCodec& codec_;
  std::u16string typed_;
  std::string text_;
  std::u16string wide_;
  bool pattern_;
};
