#include "search/Query.h"

#include <cctype>

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"

namespace {

// A pattern in the run's encoding. What the code page writes in place of a character it lacks
// (a look-alike such as "..." for "…", else "?") is text the user did not type as syntax: it goes
// into the pattern as literal bytes, its punctuation escaped.
std::string EncodedPattern(std::u16string_view typed, const TextCodec& codec) {
  std::string out;
  for (std::size_t i = 0; i < typed.size();) {
    const bool pair = i + 1 < typed.size() && typed[i] >= 0xD800 && typed[i] <= 0xDBFF &&
                      typed[i + 1] >= 0xDC00 && typed[i + 1] <= 0xDFFF;
    const std::u16string_view character = typed.substr(i, pair ? 2 : 1);
    i += character.size();
    const std::string bytes = codec.Encode(character);
    if (codec.Decode(bytes) == character) {
      out += bytes;
      continue;
    }
    for (char b : bytes) {
      const unsigned char u = static_cast<unsigned char>(b);
      if (u < 0x80 && std::ispunct(u)) out += '\\';
      out += b;
    }
  }
  return out;
}

}  // namespace

Query::Query(std::u16string_view typed, bool utf8)
    : utf8_(utf8),
      codec_(utf8 ? Utf8Codec() : AnsiCodec()),
      typed_(typed),
      text_(codec_.Encode(typed)),
      wide_(codec_.Decode(text_)),
      pattern_(Pos(u"*", UpperCase(wide_)) > 0) {
  if (pattern_ && wide_ != typed) text_ = EncodedPattern(typed, codec_);
}

std::string Query::Shown(std::string_view message) const {
  std::string shown = EncodeUtf8(codec_.Decode(message));
  if (wide_ != typed_) shown += " [the text as typed: " + EncodeUtf8(typed_) + "]";
  return shown;
}
