/*
 * Chooses between the UTF-8 code and iconv once, at construction, and routes each conversion by
 * that flag. A codec holds no stream state: every decoder is made afresh.
 */
#include "platform/TextCodec.h"

#include "platform/TextDecoders.h"

namespace {

// Drops dashes and underscores and folds ASCII case: "utf_8" becomes "UTF8".
bool IsUtf8Name(const std::string& name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_') n += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return n == "UTF8" || n == "CP65001";
}

}  // namespace

TextCodec::TextCodec(const std::string& name) : name_(name), utf8_(IsUtf8Name(name)) {
  if (!utf8_) NewIconvDecoder(name_);  // fails early for a name iconv does not know
}

TextCodec::~TextCodec() = default;

std::unique_ptr<TextDecoder> TextCodec::NewDecoder() const {
  return utf8_ ? NewUtf8Decoder() : NewIconvDecoder(name_);
}

std::u16string TextCodec::Decode(std::string_view bytes) const {
  std::u16string out;
  // The text is a whole stream, so a character cut off at its end becomes U+FFFD.
  NewDecoder()->Decode(bytes.data(), bytes.size(), true, out);
  return out;
}

std::string TextCodec::Encode(std::u16string_view text) const {
  return utf8_ ? EncodeUtf8(text) : EncodeWithIconv(name_, text);
}

const TextCodec& Utf8Codec() {
  static const TextCodec codec("UTF-8");
  return codec;
}
