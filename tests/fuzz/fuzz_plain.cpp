// Plain mode as a run does it (bytes searched where that is exactly equal, decoding elsewhere)
// against decoding, upper-casing and searching the whole content, over arbitrary bytes, search
// texts and code pages, with the content fed in pieces whose seams fall at random places.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "tests/support/PieceFeeder.h"
#include "tests/fuzz/FuzzCodePages.h"
#include "platform/TextCodec.h"
#include "tests/support/TestQuery.h"
#include "search/match/MatcherFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const TextCodec& codec = FuzzCodePage(data[0]);
  const std::size_t needleSize = 1 + data[1] % 12;
  std::mt19937 seams(data[2]);
  if (size < 3 + needleSize) return 0;
  std::string needle(reinterpret_cast<const char*>(data + 3), needleSize);
  for (char& c : needle)
    if (c == '*' || c == '\0') c = '+';  // an asterisk would make it a pattern
  const std::string content(reinterpret_cast<const char*>(data + 3 + needleSize),
                            size - 3 - needleSize);

  const auto query = QueryInCodePage(needle, codec.Name());
  const bool expected = PlainTest(query->Text(), content.substr(0, content.find('\0')), codec);
  const MatcherFactory factory(*query);
  for (auto thread : {MatcherFactory::Thread::Worker, MatcherFactory::Thread::Helper}) {
    auto matcher = factory.New(thread);
    if (FeedInPieces(*matcher, content, seams) != expected) std::abort();
  }
  return 0;
}
