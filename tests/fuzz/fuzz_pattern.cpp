// Pattern mode on every path to its verdict against Boost.Regex alone, over small patterns
// taken as raw bytes and contents, fed in pieces whose seams fall at random places.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>

#include "tests/support/MatcherPaths.h"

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

  std::unique_ptr<MatcherPaths> paths;
  try {
    paths = std::make_unique<MatcherPaths>(pattern);
  } catch (const boost::regex_error&) {
    // Rejected by the run: Boost alone rejects it too.
    try {
      boost::regex("(" + WithoutHangingComments(pattern) + ")");
    } catch (const boost::regex_error&) {
      return 0;
    }
    std::abort();
  } catch (const std::runtime_error&) {
    return 0;  // one Boost could not be given
  }
  const std::string disagreement = paths->Disagreement(content, seams);
  if (!disagreement.empty()) {
    std::fprintf(stderr, "pattern %s: %s\n", pattern.c_str(), disagreement.c_str());
    std::abort();
  }
  return 0;
}
