/*
 * Checks upper-casing and substring search on UTF-16 text.
 */
#include <gtest/gtest.h>

#include "platform/WideText.h"

TEST(WideText, UpperCaseFoldsAsciiOnly) {
  EXPECT_EQ(UpperCase(u"abcxyz@[`{ é ä ｂ β д"), u"ABCXYZ@[`{ é ä ｂ β д");
  // Positions count from 1; the first match wins, 2 not 4.
  EXPECT_EQ(Pos(u"BC", u"ABCBC"), 2u);
  EXPECT_EQ(Pos(u"X", u"ABC"), 0u);
  EXPECT_EQ(Pos(u"", u"ABC"), 0u);
}
