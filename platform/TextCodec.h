#pragma once
// Conversions between a byte encoding (UTF-8 or a code page known to iconv) and UTF-16.
// Bytes that do not decode become U+FFFD each; text that the code page cannot represent is
// transliterated (a similar-looking character, else "?"), the same way in every locale.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Decodes a byte stream piece by piece; an incomplete sequence at the end of one piece is kept
// for the next. One decoder serves one stream on one thread.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // Appends the UTF-16 text of bytes to out. With last set, the stream ends here: what is
  // left incomplete becomes U+FFFD, and the decoder is ready for a new stream.
  virtual void Decode(const char* bytes, std::size_t size, bool last, std::u16string& out) = 0;
  // Bytes held back from the last Decode: the start of a character that has not ended yet.
  virtual std::size_t Pending() const = 0;
};

class TextCodec {
 public:
  // "UTF-8" (any spelling) is handled by our own code; every other name goes to iconv.
  explicit TextCodec(const std::string& name);  // throws std::runtime_error for an unknown name
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return utf8_; }

  std::u16string Decode(std::string_view bytes) const;
  std::string Encode(std::u16string_view text) const;
  std::unique_ptr<TextDecoder> NewDecoder() const;

 private:
  std::string name_;
  bool utf8_;
};

// The codec of UTF-8 mode.
const TextCodec& Utf8Codec();

std::u16string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u16string_view text);  // a lone surrogate becomes U+FFFD
