// Pattern mode with its required-literal prefilter against Boost.Regex alone.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <random>
#include <string>

#include "tests/support/PieceFeeder.h"
#include "search/FindTools.h"
#include "search/match/pattern/PatternMatcher.h"
#include "search/match/pattern/RequiredLiteral.h"

TEST(RequiredLiteral, TakesOnlyWhatEveryMatchHolds) {
  struct Case {
    const char* expression;
    const char* literal;
  } cases[] = {
      {"(Foo.*bar)", "Foo"},
      {"([a-z][a-z]*_regex_[a-z][a-z]*)", "_regex_"},
      {"(abc*)", "ab"},          // c may be absent
      {"(ab?cd)", "cd"},         // b may be absent
      {"(ab+cd)", "ab"},         // b repeats: the run ends after it
      {"(x{2,3}yz)", "yz"},      // counted repeats may be zero times for all we know
      {"(a\\.b\\*c)", "a.b*c"},  // escaped punctuation stands for itself
      {"(^abc$)", "abc"},
      {"((ab)cde)", "cde"},      // group boundaries end a run
      {"(a*)", ""},
      {"(.*)", ""},
      {"(abc|d)", ""},           // alternation
      {"((ab)*cd)", ""},         // a quantified group
      {"((?i)abc)", ""},         // (?...) constructs: case, look-around, comments
      {"(abc(?=d))", ""},
      {"((a)\\1bc)", ""},        // back-references and other escapes of letters or digits
      {"(\\<word\\>)", ""},      // \< and \> are word boundaries
      {"(\\Qa.b\\E)", ""},
      {"([[:alpha:]]abc)", ""},  // classes that are more than a simple list
      {"([\\]]abc)", ""},
      {"(ab]c)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RequiredLiteral(c.expression), c.literal) << c.expression;
}

TEST(RequiredLiteral, SetsForAlternationsAndCaselessPatterns) {
  struct Case {
    const char* expression;
    std::vector<std::string> any;
    bool caseless;
  } cases[] = {
      {"(ptrace_peeksiginfo|kvm_vcpu_ioctl*)", {"ptrace_peeksiginfo", "kvm_vcpu_ioct"}, false},
      {"(foo\\2|bar)", {}, false},          // a branch without a literal: no set
      {"(abc|d|)", {}, false},              // an empty branch
      {"((foo)|bar)", {"foo", "bar"}, false},
      {"(a[|]bc|xyz)", {"bc", "xyz"}, false},  // "|" in a list splits nothing
      {"(a\\|bc|xyz)", {"a|bc", "xyz"}, false},
      {"((?i)ptrace_PEEKsiginfo*)", {"ptrace_PEEKsiginf"}, true},
      {"((?i)abc|xyz)", {"abc", "xyz"}, true},  // (?i) holds in later branches too
      {"(a(?i)bc)", {}, false},             // not at the start
      {"((?i)ab\xB0" "c)", {}, false},  // no folding rule known above 0x7F
      {"((?i)ab(?-i)c)", {}, false},
  };
  for (const Case& c : cases) {
    const LiteralSet set = RequiredLiterals(c.expression);
    EXPECT_EQ(set.any, c.any) << c.expression;
    if (!c.any.empty()) {
      EXPECT_EQ(set.caseless, c.caseless) << c.expression;
    }
  }
}

TEST(PatternPrefilter, EqualsTheEngineAloneOverRandomPatterns) {
  std::mt19937 rng(11);
  const std::string atoms[] = {"a", "b", "c", "ab", ".", "*", "+", "?", "(", ")", "[ab]", "[^a]",
                               "^", "$", "|", "\\.", "{2}", "{1,}", "\\n", "\\1", "(?:", "\r",
                               "\n", "x", "\xB0", "\\b", "A", "|", "|"};
  int tested = 0, prefiltered = 0, matches = 0;
  for (int k = 0; k < 6000; ++k) {
    std::string pattern = rng() % 4 == 0 ? "(?i)" : "";
    for (int n = 1 + rng() % 7; n > 0; --n) pattern += atoms[rng() % std::size(atoms)];
    if (pattern.find('*') == std::string::npos) pattern += "*";  // as pattern mode sees it
    std::shared_ptr<CompiledPattern> compiled;
    try {
      compiled = std::make_shared<CompiledPattern>(pattern);
    } catch (const boost::regex_error&) {
      EXPECT_THROW(TFindTools().ContainsPattern(pattern, ""), boost::regex_error) << pattern;
      continue;
    }
    PatternMatcher matcher(compiled, true);
    prefiltered += !compiled->Literals().empty();
    for (int c = 0; c < 8; ++c) {
      std::string content;
      const char alphabet[] = "abcx.\n\r\xB0 ABC";
      for (int n = rng() % 40; n > 0; --n) content += alphabet[rng() % (sizeof alphabet - 1)];
      bool expected;
      try {
        expected = TFindTools().ContainsPattern(pattern, content);
      } catch (const std::runtime_error&) {
        continue;  // the engine gave up; the run skips such a file
      }
      ++tested;
      matches += expected;
      ASSERT_EQ(FeedInPieces(matcher, content, rng), expected)
          << "pattern " << ::testing::PrintToString(pattern) << " literals "
          << ::testing::PrintToString(compiled->Literals()) << " content "
          << ::testing::PrintToString(content);
    }
  }
  EXPECT_GT(prefiltered, 500);
  EXPECT_GT(matches, tested / 10);
  EXPECT_LT(matches, tested - tested / 10);
}
