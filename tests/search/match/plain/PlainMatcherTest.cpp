#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/PieceFeeder.h"
#include "tests/support/TestQuery.h"
#include "platform/TextCodec.h"
#include "search/match/plain/PlainMatcher.h"

using namespace std::string_literals;

TEST(PlainTest, FoldsAsciiLettersOnly) {
  const TextCodec latin("CP1252"), gbk("CP936"), utf8("UTF-8"), vietnamese("CP1258");
  struct Case {
    const TextCodec& codec;
    std::string text, content;
    bool match;
  } cases[] = {
      {latin, "abc", "xxABCxx", true},
      {latin, "abc", "aBc", true},
      {latin, "ABC", "xabcx", true},
      {latin, "\xE9", "\xC9", false},           // é does not match É
      {latin, "\xC4", "\xC4", true},            // Ä matches only Ä
      {latin, "\xC4", "\xE4", false},
      {latin, "abc", "", false},
      {latin, "^b", "a^bc", true},              // no asterisk: taken literally
      {latin, "a.c", "abc", false},
      {latin, "   ", "a   b", true},            // a text of spaces is searched for
      {gbk, "\xD6\xD0\xCE\xC4", "x\xD6\xD0\xCE\xC4y", true},  // 中文 in GBK
      // The GBK bytes of 中 are D6 D0; in "贮" (D6 FC) + "新" ... no false hit across characters.
      {gbk, "\xD0\xCE", "\xD6\xD0\xCE\xC4", false},
      {gbk, "a", "\xD6" "a", false},            // "a" as a trail byte is no "a"
      {utf8, "\xE4\xB8\xAD", "x\xE4\xB8\xADy", true},
      {utf8, "\xC3\xA9", "\xC3\x89", false},    // é vs É in UTF-8
      // A composing code page holds "b" back; the undefined byte after it decodes after it.
      {vietnamese, "ab", "AB\x81", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainTest(c.text, c.content, c.codec), c.match)
        << c.codec.Name() << " " << c.text << " in " << c.content;
    PlainMatcher matcher(c.codec.Decode(c.text), c.codec);
    EXPECT_EQ(FeedInPieces(matcher, c.content, 1), c.match) << c.text << " in " << c.content;
  }
}

TEST(PlainTest, ContentEndsAtTheFirstZeroByte) {
  const TextCodec latin("CP1252");
  PlainMatcher cd(u"cd", latin), ab(u"ab", latin), a(u"A", latin);
  EXPECT_FALSE(FeedInPieces(cd, "ab\0cd"s, 64));
  EXPECT_TRUE(FeedInPieces(ab, "ab\0cd"s, 64));
  // UTF-16: big-endian begins with a zero byte; little-endian keeps its BOM and first character.
  EXPECT_FALSE(FeedInPieces(a, "\0A\0B"s, 64));
  EXPECT_TRUE(FeedInPieces(a, "\xFF\xFE" "A\0B\0"s, 64));
  PlainMatcher b(u"B", latin);
  EXPECT_FALSE(FeedInPieces(b, "\xFF\xFE" "A\0B\0"s, 64));
}

// Streaming the content in pieces of any size gives the whole-content answer.
TEST(PlainTest, PiecesGiveTheWholeContentAnswer) {
  std::mt19937 random(11);
  const char alphabet[] = "abAB\xD6\xD0\xE4\xB8\xAD\xC3\xA9\x81 ";
  for (const char* name : {"UTF-8", "CP936", "CP1252", "CP932"}) {
    const TextCodec codec(name);
    for (int round = 0; round < 400; ++round) {
      std::string needle(1 + random() % 3, 'a'), content(random() % 60, 'a');
      for (char& c : needle) c = alphabet[random() % (sizeof alphabet - 1)];
      for (char& c : content) c = alphabet[random() % (sizeof alphabet - 1)];
      PlainMatcher matcher(codec.Decode(needle), codec);
      const bool whole = PlainTest(needle, content, codec);
      ASSERT_EQ(FeedInPieces(matcher, content, 1 + random() % 7), whole)
          << name << " " << needle << " in " << content;
    }
  }
}
