#include "search/Query.h"

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"

Query::Query(std::u16string_view typed, bool utf8)
    : utf8_(utf8),
      codec_(utf8 ? Utf8Codec() : AnsiCodec()),
      text_(codec_.Encode(typed)),
      wide_(codec_.Decode(text_)),
      pattern_(Pos(u"*", UpperCase(wide_)) > 0) {}

std::string Query::Shown(std::string_view message) const {
  return EncodeUtf8(codec_.Decode(message));
}
