// The search text of a run, taken from the text as typed in the run's encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "tests/support/RecordingSearchView.h"
#include "tests/support/TempTree.h"
#include "search/SThread.h"
#include "search/FindTools.h"
#include "search/match/pattern/PatternComments.h"
#include "tests/support/MatcherPaths.h"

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

namespace {

// Whether Boost matches pattern anywhere in content; nothing where it rejects the pattern.
std::optional<bool> BoostMatches(const std::string& pattern, const std::string& content) {
  try {
    return TFindTools().ContainsPattern(WithoutHangingComments(pattern), content);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

// A stand-in is literal wherever it stands in the pattern: in a quote, after a typed backslash,
// in a bracket list, in a comment, under (?x), before a repeat. The oracle is the same pattern
// with the character written as letters the code page has (one for each distinct byte of its
// stand-in), over the same contents with the stand-in's bytes written as those letters: the two
// must agree on every content, and every path a run may take must agree with Boost.
TEST(Query, StandInsAreLiteralWhereverTheyStand) {
  const char* contexts[] = {
      "xC*",        "C*",           "x(C)+b*",   "\\QxC\\E*",   "\\QC\\E*",       "\\QaC\\Eb*",
      "a\\Cb*",     "a\\\\Cb*",     "\\\\\\Cx*", "[C]+x*",      "[^C]x*",         "[xC]{2}b*",
      "(?x)aCb*",   "(?x)\\QaC\\E*", "(?#C)a*",  "a(?#C)b*",    "C{2}b*",         "(?:C|b)x*",
  };
  // 😀, ™, an em space, a fullwidth backslash, "…", "←", "①".
  const char* lacking[] = {"\xF0\x9F\x98\x80", "\xE2\x84\xA2", "\xE2\x80\x83", "\xEF\xBC\xBC",
                           "\xE2\x80\xA6",     "\xE2\x86\x90", "\xE2\x91\xA0"};
  std::mt19937 rng(31);
  int compared = 0, matches = 0;
  for (const char* codePage : {"ISO-8859-1", "CP1252"}) {
    SetAnsiCodePage(codePage);
    for (const char* character : lacking) {
      const std::string standIn = AnsiCodec().Encode(DecodeUtf8(character));
      if (AnsiCodec().Decode(standIn) == DecodeUtf8(character)) continue;  // the page has it
      // The oracle's letters, one for each distinct byte of the stand-in.
      std::map<char, char> letter;
      for (char b : standIn) letter.emplace(b, char(0xE0 + letter.size()));
      std::string placeholder;
      for (char b : standIn) placeholder += letter[b];
      const auto written = [&](const std::string& content) {
        std::string out = content;
        for (char& b : out)
          if (letter.count(b)) b = letter[b];
        return out;
      };
      const std::string tokens[] = {standIn, standIn.substr(0, 1), standIn.substr(1), "x", "a",
                                    "b",     "\\",                 "?",               " ", "(",
                                    ")",     "E"};
      for (const char* context : contexts) {
        // A context whose own literals are bytes of the stand-in cannot be told apart from it.
        if (standIn.find('\\') != std::string::npos && std::strstr(context, "\\\\")) continue;
        std::string typed, oracle;
        for (const char* c = context; *c; ++c) {
          typed += *c == 'C' ? std::string(character) : std::string(1, *c);
          oracle += *c == 'C' ? placeholder : std::string(1, *c);
        }
        const Query query(DecodeUtf8(typed), false);
        const std::string what = std::string(codePage) + " " + typed + " as " + query.Text();
        ASSERT_TRUE(query.PatternMode()) << what;
        std::unique_ptr<MatcherPaths> paths = MatcherPaths::Of(query.Text());
        ASSERT_EQ(paths != nullptr, BoostMatches(oracle, "").has_value()) << what;
        if (!paths) continue;
        for (int n = 0; n < 60; ++n) {
          std::string content;
          for (int k = rng() % 5; k > 0; --k) content += tokens[rng() % std::size(tokens)];
          const std::optional<bool> says = BoostMatches(query.Text(), content);
          ASSERT_EQ(says, BoostMatches(oracle, written(content)))
              << what << " over " << ::testing::PrintToString(content);
          ASSERT_EQ(paths->Disagreement(content, rng), "")
              << what << " over " << ::testing::PrintToString(content);
          ++compared;
          matches += says.value_or(false);
        }
      }
    }
  }
  EXPECT_GT(matches, compared / 10);
  EXPECT_LT(matches, compared - compared / 10);
}

// The cases as a run lists them: the stand-in as a literal, whatever its place.
TEST(Query, StandInsInQuotesAndAfterABackslashAsARunListsThem) {
  struct Case {
    const char* codePage;
    const char* typed;  // UTF-8
    Strings contents;
    Strings found;      // of contents
  } cases[] = {
      {"ISO-8859-1", "\\Qx\xF0\x9F\x98\x80\\E*", {"x?", "x\\", "x"}, {"x?", "x\\", "x"}},
      {"ISO-8859-1", "\\Q\xE2\x84\xA2\\E*", {"(TM)", "\\(TM\\)", "TM"}, {"(TM)", "\\(TM\\)"}},
      {"CP936", "a\\\xF0\x9F\x98\x80" "b*", {"a", "a?", "a\\"}, {"a?"}},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codePage);
    TempTree tree;
    auto view = std::make_shared<RecordingSearchView>();
    Strings expected;
    for (std::size_t i = 0; i < c.contents.size(); ++i) {
      const std::string path = tree.File("f" + std::to_string(i), c.contents[i]);
      view->files.Append(path);
      for (const std::string& found : c.found)
        if (found == c.contents[i]) expected.push_back(path);
    }
    SThread worker(false, std::make_shared<const Query>(DecodeUtf8(c.typed), false), view->View());
    worker.WaitFor();
    EXPECT_EQ(view->Events("result"), expected) << c.typed;
  }
}
