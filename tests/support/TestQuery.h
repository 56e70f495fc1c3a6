#pragma once
// Queries and the plain test as tests and fuzz targets state them: the search text given as
// bytes in a code page, and the plain test done the slow way (decode, upper-case, Pos).
#include <memory>
#include <string>
#include <string_view>

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"
#include "search/Query.h"

// The run's query for a text given in codePage's bytes: UTF-8 mode for "UTF-8", else ANSI mode
// with codePage as the ANSI code page (which it sets for the process).
inline std::shared_ptr<const Query> QueryInCodePage(const std::string& text,
                                                    const std::string& codePage) {
  if (TextCodec(codePage).IsUtf8()) return std::make_shared<const Query>(DecodeUtf8(text), true);
  if (AnsiCodec().Name() != codePage) SetAnsiCodePage(codePage);
  return std::make_shared<const Query>(AnsiCodec().Decode(text), false);
}

// The plain test on a whole content, as the runtime would do it.
inline bool PlainTest(const std::string& searchText, std::string_view content,
                      const TextCodec& codec) {
  return Pos(UpperCase(codec.Decode(searchText)), UpperCase(codec.Decode(content))) > 0;
}
