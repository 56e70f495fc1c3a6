#pragma once
// The two halves behind TextCodec: our own UTF-8 decoder, and iconv for every code page.
#include <memory>
#include <string>
#include <string_view>

#include "platform/TextCodec.h"

constexpr char16_t kReplacementCharacter = u'\uFFFD';

std::unique_ptr<TextDecoder> NewUtf8Decoder();

// Throws std::runtime_error for a name iconv does not know.
std::unique_ptr<TextDecoder> NewIconvDecoder(const std::string& codePage);
// What the code page cannot represent is transliterated, else "?".
std::string EncodeWithIconv(const std::string& codePage, std::u16string_view text);
