// Code pages through glibc's iconv: decoding piece by piece, with what iconv steps over or holds
// back put right, and encoding with transliteration.
#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/TextDecoders.h"

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// Whether some byte, converted alone, comes out only later (held for composing). Asked once
// per code page.
bool HoldsCharactersBack(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = known.find(name);
  if (found != known.end()) return found->second;
  bool holds = false;
  iconv_t cd = iconv_open(kUtf16, name.c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    for (int b = 1; b < 256 && !holds; ++b) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char byte = char(b);
      char* in = &byte;
      std::size_t inLeft = 1;
      char16_t unit[8];
      char* out = reinterpret_cast<char*>(unit);
      std::size_t outLeft = sizeof unit;
      const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
      holds = rc != static_cast<std::size_t>(-1) && inLeft == 0 && outLeft == sizeof unit;
    }
    iconv_close(cd);
  }
  known.emplace(name, holds);
  return holds;
}

class IconvDecoder final : public TextDecoder {
 public:
  explicit IconvDecoder(const std::string& name) : cd_(iconv_open(kUtf16, name.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("unknown code page: " + name);
    holdsBack_ = HoldsCharactersBack(name);
  }
  ~IconvDecoder() override { iconv_close(cd_); }

  void Decode(const char* bytes, std::size_t size, bool last, std::u16string& out) override {
    std::string joined;
    if (!pending_.empty()) {
      joined = pending_;
      joined.append(bytes, size);
      pending_.clear();
      bytes = joined.data();
      size = joined.size();
    }
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = size;
    while (inLeft > 0) {
      char* const start = in;
      const std::size_t before = out.size();
      int error = Convert(in, inLeft, out);
      if (error == 0) break;
      if (error == E2BIG) continue;
      if (error == EILSEQ && in != start && !holdsBack_)
        error = FindRejected(start, before, in, inLeft, out);
      if (error == 0) continue;
      if (error == EINVAL && !last) {
        pending_.assign(in, inLeft);
        return;
      }
      // A byte that does not decode (EILSEQ), or a lead byte whose trail never comes. A
      // composing converter still holds the character before it: that one comes first.
      if (holdsBack_) Flush(out);
      out += kReplacementCharacter;
      if (inLeft == 0) break;  // iconv stepped over it already
      ++in;
      --inLeft;
    }
    if (last) Flush(out);
  }

  std::size_t Pending() const override { return pending_.size(); }

 private:
  // One call of iconv over the input, appending to out: 0 when it took everything, else errno.
  int Convert(char*& in, std::size_t& inLeft, std::u16string& out) {
    const std::size_t before = out.size();
    const std::size_t room = inLeft * 2 + 16;
    out.resize(before + room);
    char* outPtr = reinterpret_cast<char*>(&out[before]);
    std::size_t outLeft = room * sizeof(char16_t);
    const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.resize(before + room - outLeft / sizeof(char16_t));
    return rc == static_cast<std::size_t>(-1) ? error : 0;
  }

  // iconv rejected a sequence after converting from start on, and its stop is past start.
  // Normally the rejected sequence begins at the stop, but glibc's UHC (CP949) steps over some
  // pairs that it rejects. Converts again from start, one character at a time near the stop, so
  // that in ends where the rejected sequence begins. Returns EILSEQ there, EINVAL for an
  // incomplete character at the end of the input, or 0 when all up to the stop converted.
  int FindRejected(char* start, std::size_t outBefore, char*& in, std::size_t& inLeft,
                   std::u16string& out) {
    char* const stop = in;
    const std::size_t end = inLeft + std::size_t(stop - start);
    out.resize(outBefore);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    in = start;
    inLeft = end;
    // In bulk up to a few bytes before the stop: it converts cleanly there, perhaps leaving an
    // incomplete character, which the steps below take.
    if (stop - start > 4) {
      std::size_t bulkLeft = std::size_t(stop - start) - 4;
      int error;
      do error = Convert(in, bulkLeft, out);
      while (error == E2BIG);
      inLeft = end - std::size_t(in - start);
    }
    while (in <= stop && inLeft > 0) {
      const int error = ConvertOne(in, inLeft, out);
      if (error != 0) return error;
    }
    return 0;
  }

  // Converts the one character at the start of the input: 0 when done, EILSEQ when it is
  // rejected, EINVAL when the input ends inside it. The input moves on only on success.
  int ConvertOne(char*& in, std::size_t& inLeft, std::u16string& out) {
    for (std::size_t n = 1; n <= inLeft && n <= 8; ++n) {
      char* tryIn = in;
      std::size_t tryLeft = n;
      const std::size_t before = out.size();
      out.resize(before + 16);
      char* outPtr = reinterpret_cast<char*>(&out[before]);
      std::size_t outLeft = 16 * sizeof(char16_t);
      const std::size_t rc = iconv(cd_, &tryIn, &tryLeft, &outPtr, &outLeft);
      const int error = errno;
      out.resize(before + 16 - outLeft / sizeof(char16_t));
      if (rc != static_cast<std::size_t>(-1)) {
        in += n;
        inLeft -= n;
        return 0;
      }
      out.resize(before);
      if (error != EINVAL) return EILSEQ;
    }
    return inLeft <= 8 ? EINVAL : EILSEQ;
  }

  void Flush(std::u16string& out) {
    char16_t buffer[16];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
  }

  iconv_t cd_;
  // The converter keeps a character back to compose it with the next one (CP1258, CP1255), so
  // its state cannot be reset and the input converted again.
  bool holdsBack_ = false;
  std::string pending_;
};


// iconv's transliteration follows the calling thread's LC_CTYPE; a fixed locale makes a text
// come out the same in every program and on every thread, whatever locale each one set.
class TransliterationLocale {
 public:
  TransliterationLocale() {
    static const locale_t fixed = [] {
      locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
      return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    previous_ = fixed ? uselocale(fixed) : locale_t(0);
  }
  ~TransliterationLocale() {
    if (previous_) uselocale(previous_);
  }

 private:
  locale_t previous_;
};

}  // namespace

std::unique_ptr<TextDecoder> NewIconvDecoder(const std::string& codePage) {
  return std::make_unique<IconvDecoder>(codePage);
}

std::string EncodeWithIconv(const std::string& codePage, std::u16string_view text) {
  const TransliterationLocale locale;
  const std::string target = codePage + "//TRANSLIT";
  iconv_t cd = iconv_open(target.c_str(), kUtf16);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("unknown code page: " + codePage);
  std::string out;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  std::size_t inLeft = text.size() * sizeof(char16_t);
  for (;;) {
    const bool flushing = inLeft == 0;  // one call without input ends a stateful encoding
    const std::size_t before = out.size();
    const std::size_t room = inLeft * 2 + 16;
    out.resize(before + room);
    char* outPtr = &out[before];
    std::size_t outLeft = room;
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                    : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.resize(before + room - outLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      continue;
    }
    if (error == E2BIG) continue;
    if (flushing) break;
    // A lone surrogate, or a character even transliteration cannot place.
    out += '?';
    const std::size_t skip = inLeft < sizeof(char16_t) ? inLeft : sizeof(char16_t);
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  return out;
}
