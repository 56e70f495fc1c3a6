// The literals every match of a pattern must hold, read from its parsed tree, and Boost behind
// them against Boost alone.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <random>
#include <string>
#include <vector>

#include "search/match/pattern/PatternTranslation.h"
#include "tests/support/MatcherPaths.h"

namespace {

// Each literal as text: a position of one byte as that byte, a wider one as its bytes in
// brackets ("[Aa]" for a letter under (?i)).
std::vector<std::string> LiteralsOf(const std::string& pattern) {
  boost::regex("(" + pattern + ")");  // the parser reads only what Boost accepts
  std::vector<std::string> shown;
  for (const pattern::Literal& literal : AnalyzePattern(pattern).literals) {
    std::string text;
    for (const pattern::ByteSet& position : literal) {
      std::string bytes;
      for (int b = 0; b < 256; ++b)
        if (position.test(b)) bytes += char(b);
      text += bytes.size() == 1 ? bytes : "[" + bytes + "]";
    }
    shown.push_back(text);
  }
  return shown;
}

}  // namespace

TEST(RequiredLiteral, TakesOnlyWhatEveryMatchHolds) {
  struct Case {
    const char* pattern;
    std::vector<std::string> any;
  } cases[] = {
      {"Foo.*bar", {"Foo"}},
      {"[a-z][a-z]*_regex_[a-z][a-z]*", {"_regex_"}},
      {"abc*", {"ab"}},            // c may be absent
      {"ab?cd", {"cd"}},           // b may be absent
      {"ab+cd", {"bcd"}},          // the last b stands before c, the first after a
      {"x{2,3}yz", {"xxyz"}},      // at least two x, the last two before y
      {"a{3}b", {"aaab"}},         // an exact count is a run of its own
      {"zebrax{0,5000}y*", {"zebra"}},  // a count beyond what is translated
      {"a\\.b\\*c", {"a.b*c"}},  // escaped punctuation stands for itself
      {"^abc$", {"abc"}},          // anchors consume no byte
      {"(ab)cde", {"abcde"}},      // a group is its content
      {"(ab)*cd", {"cd"}},         // a group that may be absent
      {"abc(?=d)", {"abc"}},       // a look-ahead consumes no byte
      {"(a)\\2bc", {"bc"}},        // a back-reference is any stretch of content
      {"\\<word\\>", {"word"}},
      {"[[:alpha:]]abc", {"abc"}},  // a class wider than a few bytes ends a run
      {"[\\]]abc", {"]abc"}},
      {"a[|]bc", {"a|bc"}},         // a class of one byte is that byte
      {"a*", {}},
      {".*", {}},
      {"\\Qa.b\\E", {}},          // what the parser refuses gives none
  };
  for (const Case& c : cases) EXPECT_EQ(LiteralsOf(c.pattern), c.any) << c.pattern;
}

TEST(RequiredLiteral, OneOfEachBranchAndCaselessLetters) {
  struct Case {
    const char* pattern;
    std::vector<std::string> any;
  } cases[] = {
      {"ptrace_peeksiginfo|kvm_vcpu_ioctl*", {"ptrace_peeksiginfo", "kvm_vcpu_ioct"}},
      {"abc|d", {"abc", "d"}},
      {"a*|bar", {}},                // a branch without a literal: no set
      {"abc|d|", {}},                // an empty branch
      {"(foo)|bar", {"foo", "bar"}},
      {"x(foo|bar)", {"foo", "bar"}},  // a group's branches, where they are rarer than x
      {"a\\|bc|xyz", {"a|bc", "xyz"}},
      {"(?i)abc|xyz", {"[Aa][Bb][Cc]", "[Xx][Yy][Zz]"}},  // (?i) holds in later branches too
      {"a(?i)bc", {"a[Bb][Cc]"}},
      {"(?i)ab(?-i)c", {"[Aa][Bb]c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LiteralsOf(c.pattern), c.any) << c.pattern;
}

TEST(RequiredLiteral, EveryPathEqualsBoostAloneOverRandomPatterns) {
  std::mt19937 rng(11);
  const std::string atoms[] = {"a", "b", "c", "ab", ".", "*", "+", "?", "(", ")", "[ab]", "[^a]",
                               "^", "$", "|", "\\.", "{2}", "{1,}", "\\n", "\\1", "(?:", "\r",
                               "\n", "x", "\xB0", "\\b", "A", "|", "|"};
  int withLiterals = 0, compared = 0, matches = 0;
  for (int k = 0; k < 6000; ++k) {
    std::string pattern = rng() % 4 == 0 ? "(?i)" : "";
    for (int n = 1 + rng() % 7; n > 0; --n) pattern += atoms[rng() % std::size(atoms)];
    if (pattern.find('*') == std::string::npos) pattern += "*";  // as pattern mode sees it
    std::unique_ptr<MatcherPaths> paths;
    try {
      paths = std::make_unique<MatcherPaths>(pattern);
    } catch (const boost::regex_error&) {
      EXPECT_THROW(TFindTools().ContainsPattern(pattern, ""), boost::regex_error) << pattern;
      continue;
    }
    withLiterals += !paths->Plan().Compiled()->Literals().empty();
    for (int c = 0; c < 8; ++c) {
      std::string content;
      const char alphabet[] = "abcx.\n\r\xB0 ABC";
      for (int n = rng() % 40; n > 0; --n) content += alphabet[rng() % (sizeof alphabet - 1)];
      ASSERT_EQ(paths->Disagreement(content, rng), "")
          << "pattern " << ::testing::PrintToString(pattern) << " content "
          << ::testing::PrintToString(content);
    }
    compared += paths->compared;
    matches += paths->matches;
  }
  EXPECT_GT(withLiterals, 500);
  EXPECT_GT(matches, compared / 10);
  EXPECT_LT(matches, compared - compared / 10);
}
