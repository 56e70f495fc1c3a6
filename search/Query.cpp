#include "search/Query.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"

namespace {

// A stand-in's bytes as the engine reads them literally: its punctuation and spaces escaped (a
// space would be dropped under (?x)), but for the four the engine reads as anchors when escaped.
void AppendLiteral(std::string_view bytes, std::string& out) {
  for (char b : bytes) {
    const unsigned char u = static_cast<unsigned char>(b);
    if (u < 0x80 && (std::ispunct(u) || std::isspace(u)) && !std::strchr("<>`'", b)) out += '\\';
    out += b;
  }
}

// A pattern in the run's encoding. What the code page writes in place of a character it lacks
// (a look-alike such as "..." for "…", else "?") is text the user did not type as syntax: it goes
// into the pattern as literal bytes, written for its place. Inside \Q...\E it is literal as it is
// (unless it holds a backslash, which could end the quote); after a typed backslash that
// backslash escapes its first byte; in a (?#...) comment only a ")" would matter, and is left out;
// anywhere else, and in a bracket list, its punctuation is escaped.
std::string EncodedPattern(std::u16string_view typed, const TextCodec& codec) {
  // The typed characters, a surrogate pair as one.
  std::vector<std::u16string_view> characters;
  for (std::size_t i = 0; i < typed.size();) {
    const bool pair = i + 1 < typed.size() && typed[i] >= 0xD800 && typed[i] <= 0xDBFF &&
                      typed[i + 1] >= 0xDC00 && typed[i + 1] <= 0xDFFF;
    characters.push_back(typed.substr(i, pair ? 2 : 1));
    i += characters.back().size();
  }
  const auto is = [&](std::size_t at, char16_t c) {
    return at < characters.size() && characters[at].size() == 1 && characters[at][0] == c;
  };
  enum class Place { Pattern, Quote, List, Comment } place = Place::Pattern;
  std::size_t listStart = 0;  // where the members of the current bracket list begin
  std::string out;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::string bytes = codec.Encode(characters[i]);
    const bool standIn = codec.Decode(bytes) != characters[i];
    switch (place) {
      case Place::Quote:
        if (is(i, u'\\') && is(i + 1, u'E')) {
          out += "\\E";
          ++i;
          place = Place::Pattern;
        } else if (standIn && bytes.find('\\') != std::string::npos) {
          out += "\\E";
          AppendLiteral(bytes, out);
          out += "\\Q";
        } else {
          out += bytes;
        }
        continue;
      case Place::Comment:
        if (is(i, u')')) place = Place::Pattern;
        for (char b : bytes)
          if (!standIn || b != ')') out += b;
        continue;
      case Place::List:
        if (is(i, u']') && i > listStart) {
          place = Place::Pattern;
        } else if (is(i, u'[') && (is(i + 1, u':') || is(i + 1, u'.') || is(i + 1, u'='))) {
          // A class name or collating element: copied to its end as typed.
          const char16_t mark = characters[i + 1][0];
          out += bytes;
          std::size_t j = i + 1;
          for (; j < characters.size() && !(is(j, mark) && is(j + 1, u']')); ++j)
            out += codec.Encode(characters[j]);
          for (std::size_t k = j; k < std::min(j + 2, characters.size()); ++k)
            out += codec.Encode(characters[k]);
          i = std::min(j + 1, characters.size());
          continue;
        }
        break;
      case Place::Pattern:
        if (is(i, u'[')) {
          place = Place::List;
          listStart = i + 1 + (is(i + 1, u'^') ? 1 : 0);
        } else if (is(i, u'(') && is(i + 1, u'?') && is(i + 2, u'#')) {
          out += "(?#";
          i += 2;
          place = Place::Comment;
          continue;
        } else if (is(i, u'\\') && is(i + 1, u'Q')) {
          out += "\\Q";
          ++i;
          place = Place::Quote;
          continue;
        }
        break;
    }
    // In the pattern or a bracket list: a typed backslash takes the next character with it.
    if (is(i, u'\\') && i + 1 < characters.size()) {
      const std::string next = codec.Encode(characters[i + 1]);
      ++i;
      if (codec.Decode(next) != characters[i]) {
        // The typed backslash makes the stand-in literal: it escapes the first byte, and the
        // rest is escaped as anywhere else.
        AppendLiteral(next, out);
        continue;
      }
      out += bytes;
      out += next;
      continue;
    }
    if (standIn)
      AppendLiteral(bytes, out);
    else
      out += bytes;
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
