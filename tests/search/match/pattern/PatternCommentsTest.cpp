// Comments after a possessive repeat, which this Boost.Regex never finishes compiling, are left
// out before Boost sees the pattern; elsewhere the pattern reaches Boost as typed.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "search/match/pattern/PatternComments.h"

namespace {

// Whether Boost finishes compiling "(" + pattern + ")" (accepting or rejecting it) within a
// bound; a compile that never ends is left running on a thread of its own.
bool BoostFinishesCompiling(const std::string& pattern) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([pattern, done] {
    try {
      boost::regex("(" + pattern + ")");
    } catch (const boost::regex_error&) {
    }
    done->set_value();
  }).detach();
  return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

}  // namespace

TEST(PatternComments, LeftOutAfterAPossessiveRepeatOnly) {
  struct Case {
    const char* typed;
    const char* given;
  } cases[] = {
      {"a*+(?#)", "a*+"},
      {"1?+(?#x)b", "1?+b"},
      {"a++(?#)(?#y)|b", "a++|b"},
      {"a{2}+(?#)", "a{2}+"},
      {"(ab)*+(?#)", "(ab)*+"},
      {"a*+(?#)*", "a*+(?#)*"},        // a repeat after the comment: Boost's own error
      {"a*(?#c)b", "a*(?#c)b"},        // no possessive repeat before it
      {"[*+(?#)]", "[*+(?#)]"},        // in a bracket list
      {"\\Qa*+(?#)\\E", "\\Qa*+(?#)\\E"},  // quoted
      {"a*+(?#", "a*+(?#"},            // unclosed: Boost rejects it
      {"plain", "plain"},
      // Under (?x) white space may stand between, and before the "+" of a possessive repeat.
      {"(?x)a*+ (?#)", "(?x)a*+ "},
      {"(?ix)a*+(?#)", "(?ix)a*+"},
      {"(?x)a* + (?#c) b", "(?x)a* +  b"},
      {"(?x)a*+(?#c)\n(?#d)b", "(?x)a*+\nb"},
      {"(?x)a*+ #x\n(?#c)b", "(?x)a*+ #x\n(?#c)b"},  // a # comment between: Boost ends
      {"(?x)(?#c)a*", "(?x)(?#c)a*"},
      // Boost's own test of comments under (?x): no possessive repeat, given as typed.
      {"(?x)   ^    a   (?# begins with a)  b\\sc (?# then b c) $ (?# then end)",
       "(?x)   ^    a   (?# begins with a)  b\\sc (?# then b c) $ (?# then end)"},
      {"a*+ (?#c)b", "a*+ b"},  // without (?x) the space is literal, and the comment nothing
  };
  for (const Case& c : cases) {
    const std::string given = WithoutHangingComments(c.typed);
    EXPECT_EQ(given, c.given) << c.typed;
    EXPECT_TRUE(BoostFinishesCompiling(given)) << c.typed;
  }
}
