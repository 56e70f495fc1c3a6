// The preview of a result's first match: the line, its number and the match, by the run's rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempTree.h"
#include "tests/support/TestQuery.h"
#include "platform/TextCodec.h"
#include "search/read/MatchPreview.h"

using namespace std::string_literals;

namespace {

// Up to 40 characters are kept before the match and 160 in the whole line, match included. The
// long-line case below traces both limits: 40 x, 6 for the word and 114 y.
constexpr PreviewShape kShape{40, 160};

}  // namespace

TEST(MatchPreview, FindsTheFirstMatchsLineByTheRunsRule) {
  const TextCodec gbk("CP936"), utf8("UTF-8");
  const std::string longLine = std::string(100, 'x') + "needle" + std::string(300, 'y');
  struct Case {
    const char* name;
    const TextCodec& codec;
    bool pattern;
    std::string text, content;
    // Counts from 1: two line breaks before the match give 3.
    std::size_t lineNumber;
    std::u16string line;
    // Both count UTF-16 units of the line as shown, not bytes of the file: the GBK match at byte
    // 2, two bytes long, gives 1 and 1. On a cut line the start counts from the cut, so 40 and not
    // 100. A match that runs past its line counts only up to the line's end: "a\nb" gives 1.
    std::size_t matchStart, matchLength;
  } cases[] = {
      {"plain folds ASCII", gbk, false, "needle", "a\r\nb\r\nxx NEEDLE yy\r\nneedle", 3,
       u"xx NEEDLE yy", 3, 6},
      {"plain decodes GBK", gbk, false, "\xd6\xd0", "a\n\xce\xc4\xd6\xd0\xce\xc4", 2, u"文中文", 1, 1},
      {"plain decodes UTF-8", utf8, false, "\xe4\xb8\xad", "\xe6\x96\x87\xe4\xb8\xad", 1, u"文中", 1, 1},
      {"pattern over bytes", gbk, true, "n[e]+d*le", "one\ntwo\n\xd6\xd0 neeedle!", 3, u"中 neeedle!", 2, 7},
      {"pattern is case-sensitive", gbk, true, "a*B", "ab\nAB\n", 2, u"AB", 1, 1},
      {"pattern across lines ends at the line", gbk, true, "a\\nb*", "x\nya\nb", 2, u"ya", 1, 1},
      {"long line is cut around the match", gbk, false, "needle", longLine, 1,
       std::u16string(40, u'x') + u"needle" + std::u16string(114, u'y'), 40, 6},
  };
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto query = QueryInCodePage(c.text, c.codec.Name());
    // The query takes its mode from the text, so this keeps a case from passing in the wrong mode.
    ASSERT_EQ(query->PatternMode(), c.pattern);
    const auto preview = PreviewMatch(tree.File("f", c.content), *query, kShape);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->lineNumber, c.lineNumber);
    EXPECT_EQ(preview->line, c.line);
    EXPECT_EQ(preview->matchStart, c.matchStart);
    EXPECT_EQ(preview->matchLength, c.matchLength);
  }
  // The table does not check the cut flags. Here 60 x are dropped before the shown part and 186 y
  // after it.
  const auto cut = PreviewMatch(tree.File("f", longLine), *QueryInCodePage("needle", "CP936"), kShape);
  EXPECT_TRUE(cut->cutBefore);
  EXPECT_TRUE(cut->cutAfter);
}

TEST(MatchPreview, NothingWhereTheRunWouldFindNothing) {
  TempTree tree;
  const std::string fifo = tree.Path("fifo");
  // Nobody ever writes to this pipe, so a preview that opened it for reading and waited would hang
  // the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path, text;
    bool pattern;
  } cases[] = {
      {"after the first zero byte", tree.File("z", "abc\0needle"s), "needle", false},
      {"no match now", tree.File("n", "nothing"), "needle", false},
      {"rejected pattern", tree.File("r", "*abc"), "*abc", true},
      {"gone", tree.Path("gone"), "needle", false},
      {"a FIFO is not read", fifo, "needle", false},
      {"a folder", tree.Root(), "needle", false},
  };
  for (const Case& c : cases) {
    const auto query = QueryInCodePage(c.text, "CP936");
    // The rejected pattern's file holds "*abc" itself. A plain search would match it, so the mode
    // must be certain before an empty preview proves the rejection.
    ASSERT_EQ(query->PatternMode(), c.pattern) << c.name;
    EXPECT_FALSE(PreviewMatch(c.path, *query, kShape)) << c.name;
  }
}

TEST(MatchPreview, SaysWhenAFileReadInAnsiModeIsUtf8) {
  const struct {
    const char* name;
    std::string content;
    // Expected only of well-formed text with at least one multi-byte character. C0 AF spells "/"
    // in two bytes, ED A0 80 is U+D800, F4 90 80 80 is U+110000, and E4 B8 lacks its third byte.
    bool utf8;
  } cases[] = {
      {"UTF-8 beyond ASCII", "needle \xe4\xb8\xad\xe6\x96\x87", true},
      {"four bytes", "needle \xf0\x9f\x98\x80", true},
      {"ASCII alone", "needle", false},
      {"GBK", "needle \xd6\xd0\xce\xc4", false},
      {"overlong", "needle \xc0\xaf", false},
      {"surrogate", "needle \xed\xa0\x80", false},
      {"beyond U+10FFFF", "needle \xf4\x90\x80\x80", false},
      {"cut at the end", "needle \xe4\xb8", false},
  };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each content starts with the ASCII word, which CP936 finds whatever follows, so the bytes
    // after it alone decide the flag.
    const auto ansi = PreviewMatch(tree.File("f", c.content), *QueryInCodePage("needle", "CP936"), kShape);
    ASSERT_TRUE(ansi);
    EXPECT_EQ(ansi->readsAsUtf8, c.utf8);
    // Read as UTF-8 already, it shows as written.
    const auto utf8 = PreviewMatch(tree.File("f", c.content), *QueryInCodePage("needle", "UTF-8"), kShape);
    // Malformed bytes after the word must not cost the preview in UTF-8 either.
    ASSERT_TRUE(utf8);
    EXPECT_FALSE(utf8->readsAsUtf8);
  }
}
