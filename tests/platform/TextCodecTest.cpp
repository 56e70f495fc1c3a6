#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include "platform/TextCodec.h"

TEST(TextCodec, ConvertsBothWays) {
  const TextCodec gbk("CP936"), latin("CP1252"), utf8("UTF-8");
  EXPECT_EQ(gbk.Encode(u"中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(gbk.Decode("\xD6\xD0\xCE\xC4"), u"中文");
  EXPECT_EQ(latin.Encode(u"é€"), "\xE9\x80");
  EXPECT_EQ(latin.Decode("\xE9\x80"), u"é€");
  EXPECT_EQ(utf8.Encode(u"中é"), "\xE4\xB8\xAD\xC3\xA9");
  // What the code page cannot hold is transliterated, else "?".
  EXPECT_EQ(latin.Encode(u"中"), "?");
  EXPECT_EQ(latin.Encode(u"\u2018x\u2019"), "\x91x\x92");
}

TEST(TextCodec, BytesThatDoNotDecodeBecomeReplacementCharacters) {
  const TextCodec gbk("CP936"), latin("CP1252"), utf8("UTF-8");
  EXPECT_EQ(gbk.Decode("a\xD6"), u"a\uFFFD");          // a lead byte at the end
  EXPECT_EQ(gbk.Decode("\xD6 a"), u"\uFFFD a");        // a lead byte without its trail
  EXPECT_EQ(gbk.Decode("\xD6" "a"), u"\u8B05");        // "a" is a trail byte here
  EXPECT_EQ(gbk.Decode("\xFF" "a"), u"\uFFFDa");
  EXPECT_EQ(latin.Decode("\x81" "a"), u"\uFFFDa");      // undefined in the code page
  struct Case {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"\x80", u"\uFFFD"},
      {"\xC3", u"\uFFFD"},                      // truncated at the end
      {"\xC3" "a", u"\uFFFDa"},
      {"\xE4\xB8", u"\uFFFD"},                  // one replacement for the valid prefix
      {"\xE4\xB8" "a", u"\uFFFDa"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8.Decode(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(EncodeUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");  // a lone surrogate
}

// Decoding piece by piece, split anywhere, gives what decoding the whole does.
TEST(TextCodec, StreamingDecodeEqualsWholeDecode) {
  std::mt19937 random(7);
  const char alphabet[] = "aZ\x81\xA1\xB0\xC3\xD6\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF\x40\x7F\xE9";
  for (const char* name : {"UTF-8", "CP936", "CP950", "CP932", "CP949", "CP1252", "CP1258"}) {
    const TextCodec codec(name);
    for (int round = 0; round < 300; ++round) {
      std::string bytes(random() % 40, '\0');
      for (char& b : bytes) b = alphabet[random() % (sizeof alphabet - 1)];
      const std::u16string whole = codec.Decode(bytes);
      auto decoder = codec.NewDecoder();
      std::u16string pieces;
      std::size_t at = 0;
      while (at < bytes.size()) {
        const std::size_t size = std::min<std::size_t>(random() % 4, bytes.size() - at);
        decoder->Decode(bytes.data() + at, size, false, pieces);
        at += size;
      }
      decoder->Decode(nullptr, 0, true, pieces);
      ASSERT_EQ(pieces, whole) << name << " round " << round;
    }
  }
}

// Composing code pages hold a character back to combine it with an accent that may follow; an
// undefined byte after it decodes after it, whole or split between two pieces.
TEST(TextCodec, AnUndefinedByteAfterAHeldCharacterComesAfterIt) {
  struct Page {
    const char* name;
    std::string undefined;
    std::string held;          // bytes of two characters the converter holds back
    std::u16string heldText;
  } pages[] = {
      {"CP1258", "\x81\x8A\x8D\x8E\x8F\x90\x9A\x9D\x9E", "ab", u"ab"},
      {"CP1255",
       "\x81\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F\xCA\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xFB\xFC"
       "\xFF",
       "\xE0\xE1", u"\u05D0\u05D1"},
  };
  for (const Page& page : pages) {
    const TextCodec codec(page.name);
    for (char bad : page.undefined) {
      const std::string content = page.held + bad + page.held;
      const std::u16string expected = page.heldText + u'\uFFFD' + page.heldText;
      EXPECT_EQ(codec.Decode(content), expected) << page.name << " " << int(bad & 0xFF);
      for (std::size_t seam = 1; seam < content.size(); ++seam) {
        auto decoder = codec.NewDecoder();
        std::u16string out;
        decoder->Decode(content.data(), seam, false, out);
        decoder->Decode(content.data() + seam, content.size() - seam, true, out);
        EXPECT_EQ(out, expected) << page.name << " " << int(bad & 0xFF) << " seam " << seam;
      }
    }
  }
}

// The transliteration of what the code page cannot hold does not depend on the locale a program
// has set: findtext-bench (no locale set) and the window (the user's) give the same text.
TEST(TextCodec, TransliterationIsTheSameInEveryLocale) {
  const TextCodec latin("CP1252");
  const std::string before = latin.Encode(u"x\u0101");
  for (const char* locale : {"C", "C.UTF-8", ""}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    EXPECT_EQ(latin.Encode(u"x\u0101"), before) << locale;
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(before, "xa");
}

// glibc's UHC steps over some pairs it rejects (A2 E8); decoding used to run past its input.
TEST(TextCodec, RejectedPairsThatIconvStepsOver) {
  const TextCodec codec("CP949");
  EXPECT_EQ(codec.Decode("\xA2\xE8"), u"\uFFFD\uFFFD");
  EXPECT_EQ(codec.Decode("x\xA2\xE8\n"), u"x\uFFFD\uFFFD\n");
  // The same in pieces of every size.
  const std::string bytes = "ab\xA2\xE8\xB0\xA1\xA2\xE8z";
  const std::u16string whole = codec.Decode(bytes);
  for (std::size_t piece = 1; piece < bytes.size(); ++piece) {
    auto decoder = codec.NewDecoder();
    std::u16string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      decoder->Decode(bytes.data() + at, std::min(piece, bytes.size() - at), false, out);
    decoder->Decode(nullptr, 0, true, out);
    EXPECT_EQ(out, whole) << piece;
  }
}
