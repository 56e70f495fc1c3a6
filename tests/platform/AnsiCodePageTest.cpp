/*
 * Checks a table of locale names against the code page each must yield: the language decides, with
 * the region or modifier settling Chinese and Serbian.
 */
#include <gtest/gtest.h>

#include "platform/AnsiCodePage.h"

TEST(AnsiCodePage, FollowsTheLocale) {
  struct Case {
    const char* locale;
    // A charset other than UTF-8 in the locale wins over the language: zh_CN.UTF-8 gives CP936,
    // but zh_CN.GBK gives GBK.
    const char* codePage;
  } cases[] = {
      {"zh_CN.UTF-8", "CP936"},   {"zh_SG.UTF-8", "CP936"},      {"zh_TW.UTF-8", "CP950"},
      {"zh_HK", "CP950"},         {"zh_MO.UTF-8", "CP950"},      {"ja_JP.UTF-8", "CP932"},
      {"ko_KR.UTF-8", "CP949"},   {"th_TH.UTF-8", "CP874"},      {"pl_PL.UTF-8", "CP1250"},
      {"sr_RS@latin", "CP1250"},  {"sr_RS.UTF-8", "CP1251"},     {"ru_RU.UTF-8", "CP1251"},
      {"el_GR.UTF-8", "CP1253"},  {"tr_TR.UTF-8", "CP1254"},     {"he_IL.UTF-8", "CP1255"},
      {"fa_IR.UTF-8", "CP1256"},  {"lt_LT.UTF-8", "CP1257"},     {"vi_VN.UTF-8", "CP1258"},
      {"en_US.UTF-8", "CP1252"},  {"de_DE@euro", "CP1252"},      {"C", "CP936"},
      {"POSIX", "CP936"},         {"C.UTF-8", "CP936"},          {"", "CP936"},
      {"zh_CN.GBK", "GBK"},       {"en_US.ISO-8859-1", "ISO-8859-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}
