#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <string>

#include "search/FindTools.h"
#include "search/match/pattern/PatternMatcher.h"
#include "tests/support/PieceFeeder.h"

namespace {

PatternMatcher OnTheWorker(const std::string& pattern) {
  return PatternMatcher(std::make_shared<CompiledPattern>(pattern), true);
}

}  // namespace

TEST(PatternTest, MatchesAsTheEngineDoes) {
  struct Case {
    std::string pattern, content;
    bool match;
  } cases[] = {
      {"Foo.*bar", "Foo and bar", true},
      {"Foo.*bar", "FOO and bar", false},        // case-sensitive
      {"a*", "", true},                          // matches the empty string
      {"a*", "xyz", true},
      {"ab*c", "ac", true},
      {"ab*c", "abbbc", true},
      {"ab*c", "abd", false},
      {"a.*b", "a\r\nb", true},                  // "." takes CR and LF
      {"^bc*", "a\nb", true},                    // "^" after a line break
      {"^bc*", "ab", false},
      {"x*$", "abc", true},
  };
  TFindTools tools;
  for (const Case& c : cases) {
    EXPECT_EQ(tools.ContainsPattern(c.pattern, c.content), c.match) << c.pattern;
    PatternMatcher matcher = OnTheWorker(c.pattern);
    EXPECT_EQ(FeedInPieces(matcher, c.content, 2), c.match) << c.pattern;
  }
}

TEST(PatternTest, RejectedPatternsThrowTheEnginesError) {
  TFindTools tools;
  for (const char* pattern : {"*.txt", "*abc", "(", "[a", "a{2,1}"}) {
    EXPECT_THROW(tools.ContainsPattern(pattern, "abc"), boost::regex_error) << pattern;
    EXPECT_THROW(CompiledPattern{pattern}, boost::regex_error) << pattern;
  }
}

TEST(PatternTest, AnEngineThatGivesUpSkipsTheFile) {
  // The content holds the required "b", so Boost runs, and gives up before it reaches it.
  PatternMatcher matcher = OnTheWorker("(a*)*b");
  EXPECT_EQ(FeedVerdict(matcher, std::string(5000, 'a') + "xb", [](std::size_t) { return 4096; }),
            Verdict::GaveUp);
  EXPECT_FALSE(matcher.Reason().empty());
  // The matcher still serves the next file.
  EXPECT_TRUE(FeedInPieces(matcher, "aab", 4096));
}
