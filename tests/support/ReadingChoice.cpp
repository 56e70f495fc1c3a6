// Every run of a test binary reads its files one way when the test command asks for it
// (FINDTEXT_TEST_READING=io_uring or calls), so that the suites run through both readings;
// otherwise as the machine gains most.
#include <cstdlib>
#include <cstring>

#include "search/read/ReadAhead.h"

namespace {

const bool chosen = [] {
  const char* how = std::getenv("FINDTEXT_TEST_READING");
  if (how && std::strcmp(how, "io_uring") == 0)
    ReadAhead::ChooseForThisProcess(ReadAhead::Reading::Ring);
  else if (how && std::strcmp(how, "calls") == 0)
    ReadAhead::ChooseForThisProcess(ReadAhead::Reading::Calls);
  return true;
}();

}  // namespace
