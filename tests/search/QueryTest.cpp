// The search text of a run, taken from the text as typed in the run's encoding.
#include <gtest/gtest.h>

#include <string>

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "tests/support/RecordingSearchView.h"
#include "tests/support/TempTree.h"
#include "search/SThread.h"

using Strings = std::vector<std::string>;

// What the code page writes for a character it lacks is matched as the text it is in pattern
// mode, as it is in plain mode: "xyz😀q*" looks for "xyz?", never for "xy" then an optional "z".
TEST(Query, StandInsForWhatTheCodePageLacksAreLiteralInPatterns) {
  struct Case {
    const char* codePage;
    const char* typed;  // UTF-8
    bool utf8;
    const char* text;   // in the run's encoding
    bool pattern;
  } cases[] = {
      {"CP936", "xyz\xF0\x9F\x98\x80q*", false, "xyz\\?q*", true},
      {"ISO-8859-1", "wait\xE2\x80\xA6x*", false, "wait\\.\\.\\.x*", true},
      {"CP936", "xyz\xF0\x9F\x98\x80q", false, "xyz?q", false},  // plain mode as it was
      {"CP936", "\xE4\xB8\xAD.*", false, "\xD6\xD0.*", true},      // the code page has it
      {"CP936", "a.*\xF0\x9F\x98\x80", true, "a.*\xF0\x9F\x98\x80", true},  // UTF-8 has all
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codePage);
    const Query query(DecodeUtf8(c.typed), c.utf8);
    EXPECT_EQ(query.Text(), c.text) << c.typed;
    EXPECT_EQ(query.PatternMode(), c.pattern) << c.typed;
  }

  // And in a run: the stand-in is looked for as it is.
  SetAnsiCodePage("CP936");
  TempTree tree;
  const std::string xy = tree.File("xy", "xy");
  const std::string literal = tree.File("literal", "xyz?q");
  auto view = std::make_shared<RecordingSearchView>();
  view->files.Append(xy);
  view->files.Append(literal);
  SThread worker(false, std::make_shared<const Query>(DecodeUtf8("xyz\xF0\x9F\x98\x80q*"), false),
                 view->View());
  worker.WaitFor();
  EXPECT_EQ(view->Events("result"), Strings{literal});
}
