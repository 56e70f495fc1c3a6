// Pattern mode on Hyperscan against Boost.Regex alone: patterns from a grammar over the
// translated subset and its edges (or, for odd first bytes, raw bytes, to try the parser on
// anything Boost accepts), over contents fed in pieces whose seams fall at random places: every
// path to a verdict must say what Boost alone says, and a widened filter must let through
// whatever Boost matches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>

#include "tests/support/MatcherPaths.h"
#include "tests/support/RandomPattern.h"

namespace {

// Choices drawn from the input's bytes; zeros once it is used up.
struct Picks {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::size_t operator()(std::size_t n) { return at < size ? data[at++] % n : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::mt19937 seams(data[0]);
  Picks pick{data + 2, size - 2};
  std::string pattern;
  std::string contents[3];
  if (data[1] % 2) {
    const std::size_t n = std::min<std::size_t>(size - 2, 1 + data[1] / 8);
    pattern.assign(reinterpret_cast<const char*>(data + 2), n);
    for (char& c : pattern)
      if (c == '\0') c = '*';
    pick.at = n;
    contents[0].assign(reinterpret_cast<const char*>(data + 2 + n), size - 2 - n);
    contents[0].resize(std::min(contents[0].size(), contents[0].find('\0')));  // content's end
    contents[1] = random_pattern::Content(pick);
    contents[2] = contents[0] + "\r\n" + contents[1];
  } else {
    pattern = random_pattern::Pattern(pick);
    for (std::string& c : contents) c = random_pattern::Content(pick);
  }
  const std::unique_ptr<MatcherPaths> paths = MatcherPaths::Of(pattern);
  if (!paths) return 0;
  for (const std::string& content : contents) {
    const std::string disagreement = paths->Disagreement(content, seams);
    if (disagreement.empty()) continue;
    std::fprintf(stderr, "pattern %s: %s over", pattern.c_str(), disagreement.c_str());
    for (unsigned char c : content) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
  }
  return 0;
}
