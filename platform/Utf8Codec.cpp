// UTF-8, decoded and encoded by our own code: the reading of UTF-8 mode.
#include <cstring>

#include "platform/TextDecoders.h"

namespace {

// One character decoded from the bytes at p. A byte that begins no character, or the longest
// valid start of one that a later byte cuts short, is one U+FFFD; a valid start that the bytes
// end inside is incomplete (the rest may come in the next piece).
struct Utf8Step {
  std::size_t consumed;  // bytes taken by this step
  char32_t code;         // decoded code point, or U+FFFD
  bool incomplete;       // ran out of bytes in the middle of a valid prefix
};

Utf8Step StepUtf8(const unsigned char* p, std::size_t size) {
  const unsigned char b = p[0];
  if (b < 0x80) return {1, b, false};
  std::size_t need;
  char32_t code;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2, code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3, code = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4, code = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return {1, kReplacementCharacter, false};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (k >= size) return {k, kReplacementCharacter, true};
    const unsigned char c = p[k];
    const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return {k, kReplacementCharacter, false};  // the maximal valid prefix is one U+FFFD
    code = (code << 6) | (c & 0x3F);
  }
  return {need, code, false};
}

void AppendCodePoint(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    out += char16_t(code);
  } else {
    code -= 0x10000;
    out += char16_t(0xD800 + (code >> 10));
    out += char16_t(0xDC00 + (code & 0x3FF));
  }
}

class Utf8Decoder final : public TextDecoder {
 public:
  void Decode(const char* bytes, std::size_t size, bool last, std::u16string& out) override {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    if (pendingSize_ > 0) {
      // Finish the sequence left over from the previous piece. It is a valid prefix, so the
      // step takes at least all of it.
      unsigned char joined[8];
      std::memcpy(joined, pending_, pendingSize_);
      const std::size_t extra = size < 4 ? size : 4;
      if (extra > 0) std::memcpy(joined + pendingSize_, p, extra);
      const Utf8Step step = StepUtf8(joined, pendingSize_ + extra);
      if (step.incomplete && !last) {
        std::memcpy(pending_, joined, pendingSize_ + extra);
        pendingSize_ += extra;
        return;
      }
      AppendCodePoint(step.code, out);
      i = step.consumed - pendingSize_;
      pendingSize_ = 0;
    }
    out.reserve(out.size() + (size - i));
    while (i < size) {
      if (p[i] < 0x80) {
        out += char16_t(p[i++]);
        continue;
      }
      const Utf8Step step = StepUtf8(p + i, size - i);
      if (step.incomplete && !last) {
        pendingSize_ = size - i;
        std::memcpy(pending_, p + i, pendingSize_);
        return;
      }
      AppendCodePoint(step.code, out);
      i += step.consumed;
    }
  }

  std::size_t Pending() const override { return pendingSize_; }

 private:
  unsigned char pending_[8] = {};
  std::size_t pendingSize_ = 0;
};

}  // namespace

std::unique_ptr<TextDecoder> NewUtf8Decoder() { return std::make_unique<Utf8Decoder>(); }

std::u16string DecodeUtf8(std::string_view bytes) {
  Utf8Decoder decoder;
  std::u16string out;
  decoder.Decode(bytes.data(), bytes.size(), true, out);
  return out;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

