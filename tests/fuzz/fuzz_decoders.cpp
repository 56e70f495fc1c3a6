// Code-page decoders on arbitrary bytes: no crash, U+FFFD where bytes do not decode, and the
// same text whether the bytes come whole or in pieces split anywhere.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/fuzz/FuzzCodePages.h"
#include "platform/TextCodec.h"

namespace {

bool IsValidUtf16(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const TextCodec& codec = FuzzCodePage(data[0]);
  const std::uint8_t split = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::u16string whole = codec.Decode(bytes);
  if (!IsValidUtf16(whole)) std::abort();
  // Every byte yields at most one code unit, or two for a four-byte UTF-8 sequence.
  if (whole.size() > bytes.size()) std::abort();
  if (codec.IsUtf8() && whole == DecodeUtf8(EncodeUtf8(whole)) && EncodeUtf8(whole) != bytes &&
      whole.find(u'\uFFFD') == std::u16string::npos)
    std::abort();  // text without replacements must be the bytes themselves

  auto decoder = codec.NewDecoder();
  std::u16string pieces;
  std::size_t at = 0, step = 1 + split % 7;
  while (at < bytes.size()) {
    const std::size_t n = std::min(step, bytes.size() - at);
    decoder->Decode(bytes.data() + at, n, false, pieces);
    at += n;
    step = 1 + (step * 5 + split) % 11;
  }
  decoder->Decode(nullptr, 0, true, pieces);
  if (pieces != whole) std::abort();

  codec.Encode(whole);  // back to the code page: must not fail
  return 0;
}
