/*
 * Classifies code pages by name through a codec and compares the kind found with the expected one,
 * then spot-checks the byte tables of one double-byte page.
 */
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
    // The codec is a temporary that ends with this statement, so the profile must outlive it.
    const CodePageProfile& profile = ProfileOf(TextCodec(c.name));
    EXPECT_EQ(profile.kind, c.kind) << c.name;
    // The flag is checked for double-byte pages alone; its value for other kinds is left open
    // here.
    if (c.kind == Kind::DoubleByte) {
      EXPECT_TRUE(profile.lowBytesEndCharacters) << c.name;
    }
  }
  const CodePageProfile& gbk = ProfileOf(TextCodec("CP936"));
  EXPECT_TRUE(gbk.lead[0xD6]);
  // The table is flat, lead byte times 256 plus trail byte: 214 * 256 + 208 = 54992.
  EXPECT_EQ(gbk.pair[0xD6 * 256 + 0xD0], u'中');
  EXPECT_EQ(gbk.single[0x80], u'€');
  EXPECT_EQ(gbk.single[0x81], u'\uFFFD');  // a lead byte alone
}
