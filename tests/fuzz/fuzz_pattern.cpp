// Pattern mode with its required-literal prefilter against Boost.Regex alone, over small
// patterns and contents, fed in pieces whose seams fall at random places.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>

#include "tests/support/PieceFeeder.h"
#include "search/FindTools.h"
#include "search/match/pattern/PatternMatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t patternSize = 1 + data[0] % 16;
  std::mt19937 seams(data[1]);
  if (size < 2 + patternSize) return 0;
  std::string pattern(reinterpret_cast<const char*>(data + 2), patternSize);
  for (char& c : pattern)
    if (c == '\0') c = '*';
  const std::string content(reinterpret_cast<const char*>(data + 2 + patternSize),
                            size - 2 - patternSize);
  const std::string text = content.substr(0, content.find('\0'));

  bool expected;
  try {
    expected = TFindTools().ContainsPattern(pattern, text);
  } catch (const boost::regex_error& error) {
    // Rejected when compiled: the run's matcher must reject it too. Given up on while
    // searching: the prefilter may still decide, nothing to compare.
    bool compiles = true;
    try {
      CompiledPattern probe(pattern);
    } catch (const boost::regex_error&) {
      compiles = false;
    }
    if (compiles && error.code() != boost::regex_constants::error_complexity &&
        error.code() != boost::regex_constants::error_stack)
      std::abort();
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
  PatternMatcher matcher(std::make_shared<CompiledPattern>(pattern), true);
  const Verdict verdict = FeedVerdict(matcher, content, [&](std::size_t left) {
    return seams() % 8 == 0 ? left : 1 + seams() % 13;
  });
  // The engine giving up on the same content in the run but not alone must not happen.
  if (verdict != (expected ? Verdict::Match : Verdict::NoMatch)) std::abort();
  return 0;
}
