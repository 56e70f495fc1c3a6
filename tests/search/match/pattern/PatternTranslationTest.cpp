// Pattern mode on Hyperscan against Boost.Regex alone: what the translation refuses, where the
// two engines' meanings differ, and random patterns over the translated subset.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <optional>
#include <random>
#include <string>

#include "tests/support/MatcherPaths.h"
#include "tests/support/RandomPattern.h"
#include "search/FindTools.h"
#include "search/match/pattern/PatternMatcher.h"
#include "search/match/pattern/PatternTranslation.h"
#include "search/match/pattern/StreamingPattern.h"

namespace {

// Whether every path says what Boost says of each content, the exact translation among them.
void ExpectBoostsVerdicts(const std::string& pattern, const std::vector<std::string>& contents) {
  ASSERT_NO_THROW(boost::regex("(" + pattern + ")")) << pattern;
  MatcherPaths paths(pattern);
  ASSERT_TRUE(paths.Translated()) << pattern << ": " << TranslatePattern(pattern).refusal;
  std::mt19937 rng(3);
  for (const std::string& content : contents)
    EXPECT_EQ(paths.Disagreement(content, rng), "")
        << ::testing::PrintToString(pattern) << " as " << paths.Plan().Exact()->Expression()
        << " over " << ::testing::PrintToString(content);
}

}  // namespace

TEST(PatternTranslation, RefusesWhatItCannotProveEqual) {
  const char* refused[] = {
      "(a)\\2",          // back-reference
      "a(?=b)",         // look-ahead
      "(?<=a)b",        // look-behind
      "(?>a*)b",        // atomic group
      "a*+b",           // possessive repeat: a different language
      "(?|a|b)",        // branch reset
      "(?(1)a|b)",      // conditional
      "a(?2)?(b)",      // recursion
      "(?<n>a)",        // named group
      "\\Qa.b\\E",      // quoting
      "(?-s)a.b",       // other modes
      "(?-m)^a",
      "(?x)a b",
      "(?#note)a",
      "a\\Z",           // Boost's \Z passes any run of separators, Hyperscan's one LF
      "\\< x",          // word start and end beside what may not be a word byte
      "\\W\\>",
      "a|\\<",
      "\\<a?-",
      "(?i)\\<x",         // Boost's search misses "X" here
      "a\\`",
      "\\Ga",
      "a\\B",            // Boost's \B fails at both ends of the content
      "a^b",            // "^" and "$" inside the pattern
      "x(^a)",
      "x|a$b",
      "^x*",            // "^" before what may be empty
      "\\s*$",           // "$" after what may be empty
      "^(a*)+\\nx",      // "^" before a repeat of what may be empty, which may begin with LF
      "a{1001}",        // counts beyond what the translation takes
      "a{2,1001}",
      "(a{100}b){201}",  // nested repeats that would make a huge automaton
      "[[.a.]]",        // collating elements and equivalence classes
      "[[=a=]]",
      "[\\x{41}]",
      "\\x{41}",
      "\\p{alpha}",
      "\\cA",
      "\\R",
      "\\X",
      "a]",
      "a}",
  };
  for (const char* pattern : refused) {
    ASSERT_NO_THROW(boost::regex(std::string("(") + pattern + ")")) << pattern;
    const PatternTranslation t = TranslatePattern(pattern);
    EXPECT_FALSE(t.translated) << pattern << " became " << t.expression;
    EXPECT_FALSE(t.refusal.empty()) << pattern;
  }
}

TEST(PatternTranslation, FollowsBoostWhereTheEnginesDiffer) {
  // Boost's lines end at LF, CR and FF, but never between CR and LF; "$" meets the end of the
  // content and each separator; \A and \z only the content's ends; classes are Boost's "C" ones.
  const std::vector<std::string> contents = {"",        "a",        "b",     "ab",      "a\n",
                                             "a\r",     "a\r\n",    "a\fb",  "\nb",     "\rb",
                                             "\r\nb",   "x\n\nb",   "a\n\n", "a\r\nb",  "\xC9",
                                             "\xE9t\xE9", "_a_",    "a b",   "ba",      "\n",
                                             "\r\n\nb", "a\r\r\n", " \r\nb", "a \r\n", "\r \nb"};
  const char* patterns[] = {
      "^b",        "a$",          "^a$",          "a\\z",         "\\Ab",         "\\Aa\\z",
      "^b|a$",     "\\ba\\b",     "[[:alpha:]]+", "[[:alpha:]]",  "\\w\\W",       "(?i)\\xc9",
      "(?i)A(?-i)B", "[^[:space:]]$", "\\s+b",    "^\\r",         "(a|b)$",       "^[\\r\\f]+b",
      ".*",        "a*",          "(?i:a)b|x",    "(a(?i)b|c)x",  "\\<a",         "a\\>",
      "\\<[[:alpha:]]+\\>", "(\\<b|a\\>)",
      // Anchors beside what may begin with LF or end with CR, where Boost sees no line edge
      // between the two; anchors in a group at a branch's edge; what may be empty beside them.
      "^\\n*b",    "^\\s*b",      "(?i)^\\s*B",    "^[\\r\\n ]+b", "^.*b",        "^\\r?\\nb",
      "\\r$",      "a\\s*$",      "a\\r?$",       "a[\\r ]*$",    "^\\s*a\\s*$", "(^|x)b",
      "a($|x)",    "(^|\\s)b",     "(^\\s*|x)b",   "a(\\r|$)",     "a$.*",        ".*^b",
      "(?s)a.b",   "(?m)^b",      "(?sm:a.)$",    "(?is)A.b",
      "^\\s*\\nb",  "^\\s*\\sb",    "a\\r\\s*$",     "^[\\r\\n]*b",  "^\\s{0,2}b",   "a[\\n\\f]?$",
      "[^\\x00-\\x7f]", "[\\x61-\\x62]+$",
  };
  for (const char* pattern : patterns) ExpectBoostsVerdicts(pattern, contents);
}

TEST(PatternTranslation, EqualsBoostOverRandomPatterns) {
  std::mt19937 rng(5);
  auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
  int translated = 0, compared = 0, matches = 0;
  for (int k = 0; k < 4000; ++k) {
    const std::string pattern = random_pattern::Pattern(pick);
    const std::unique_ptr<MatcherPaths> paths = MatcherPaths::Of(pattern);
    if (!paths || !paths->Translated()) continue;
    ++translated;
    for (int c = 0; c < 6; ++c) {
      const std::string content = random_pattern::Content(pick);
      ASSERT_EQ(paths->Disagreement(content, rng), "")
          << ::testing::PrintToString(pattern) << " as " << paths->Plan().Exact()->Expression()
          << " over " << ::testing::PrintToString(content);
    }
    compared += paths->compared;
    matches += paths->matches;
  }
  EXPECT_GT(translated, 1000);
  EXPECT_GT(matches, compared / 10);
  EXPECT_LT(matches, compared - compared / 10);
}

// For what stays with Boost, a widened translation keeps Boost from content where it cannot match.
TEST(PatternPrefilterTranslation, WidensWhatStaysWithBoostAndRefusesTheRest) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"(a)\\2", true},      {"a(?=b)", true},   {"(?<=a)b", true},  {"a(?!b)", true},
      {"(?<!a)b", true},      {"(?>a*)b", true},  {"a*+b", true},     {"(?<n>a)", true},
      {"(?'n'a)b", true},     {"a\\Z", true},     {"a\\B", true},     {"\\Ga", true},
      {"a^b", true},          {"^x*", true},      {"\\s*$", true},    {"(?i)\\<x", true},
      {"\\< x", true},        {"(?(1)a|b)", false}, {"a(?2)?(b)", false}, {"\\Qa.b\\E", false},
      {"(?x)a b", false},     {"a{1001}", true},     {"zebrax{0,5000}y*", true},
      // "^" before a repeat of what may be empty that may begin with LF: the anchor is dropped.
      {"^(a*)+\\nx(?=y)", true},
      // Widened to nothing but what every content passes: no filter.
      {"(?=a)", true},
  };
  for (const auto& [pattern, translated] : cases) {
    ASSERT_NO_THROW(boost::regex(std::string("(") + pattern + ")")) << pattern;
    EXPECT_FALSE(TranslatePattern(pattern).translated) << pattern;
    EXPECT_EQ(TranslatePrefilter(pattern).translated, translated) << pattern;
  }
  EXPECT_EQ(StreamingPattern::CompilePrefilter("(?=a)"), nullptr);
  EXPECT_NE(StreamingPattern::CompilePrefilter("(struct|union) [a-z_]+ \\{ \\2"), nullptr);
}

// A pattern with what only Boost runs, among random ones: on the worker the filtered matcher
// says what Boost says; on a helper it never lets go of content Boost matches.
TEST(PatternPrefilterTranslation, NeverHoldsBackContentBoostMatches) {
  std::mt19937 rng(17);
  auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
  const char* const boostOnly[] = {"\\2", "(?=", "(?!", "(?<=", "(?<!", "(?>", "(?<n>", "\\B",
                                   "\\Z", "\\G", "$", "^"};
  int filtered = 0, compared = 0, matches = 0, spared = 0;
  for (int k = 0; k < 3000; ++k) {
    std::string inner = random_pattern::Alternation(pick, 1);
    std::string construct = boostOnly[pick(std::size(boostOnly))];
    if (construct[0] == '(') construct += (inner.empty() ? "a" : inner) + ")";
    if (pick(4) == 0) construct += pick(2) ? "++" : "*+";
    const std::string pattern =
        random_pattern::Alternation(pick, 1) + construct + random_pattern::Alternation(pick, 1);
    const std::unique_ptr<MatcherPaths> paths = MatcherPaths::Of(pattern);
    if (!paths || !paths->Filtered()) continue;
    ++filtered;
    for (int c = 0; c < 6; ++c) {
      const std::string content = random_pattern::Content(pick);
      ASSERT_EQ(paths->Disagreement(content, rng), "")
          << ::testing::PrintToString(pattern) << " filtered by "
          << paths->Plan().Prefilter()->Expression() << " over "
          << ::testing::PrintToString(content);
    }
    compared += paths->compared;
    matches += paths->matches;
    spared += paths->spared;
  }
  EXPECT_GT(filtered, 300);
  EXPECT_GT(matches, compared / 10);
  EXPECT_GT(spared, compared / 10) << "the filter keeps Boost from hardly any content";
}
