#include <gtest/gtest.h>

#include <string>

#include "search/match/plain/CodePageProfile.h"
#include "platform/TextCodec.h"

TEST(CodePageProfile, KindsFoundByProbing) {
  using Kind = CodePageProfile::Kind;
  struct Case {
    const char* name;
    Kind kind;
  } cases[] = {
      {"UTF-8", Kind::Utf8},         {"CP1252", Kind::SingleByte}, {"CP1251", Kind::SingleByte},
      {"CP874", Kind::SingleByte},   {"CP936", Kind::DoubleByte},  {"CP950", Kind::DoubleByte},
      {"CP932", Kind::DoubleByte},   {"CP949", Kind::DoubleByte},
      {"CP1258", Kind::Other},  // composes a letter with the tone mark after it
      {"CP1255", Kind::Other},  // composes Hebrew points
      {"EUC-JP", Kind::Other},  // has sequences of three bytes
  };
  for (const Case& c : cases) {
    const CodePageProfile& profile = ProfileOf(TextCodec(c.name));
    EXPECT_EQ(profile.kind, c.kind) << c.name;
    if (c.kind == Kind::DoubleByte) {
      EXPECT_TRUE(profile.lowBytesEndCharacters) << c.name;
    }
  }
  const CodePageProfile& gbk = ProfileOf(TextCodec("CP936"));
  EXPECT_TRUE(gbk.lead[0xD6]);
  EXPECT_EQ(gbk.pair[0xD6 * 256 + 0xD0], u'中');
  EXPECT_EQ(gbk.single[0x80], u'€');
  EXPECT_EQ(gbk.single[0x81], u'\uFFFD');  // a lead byte alone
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
