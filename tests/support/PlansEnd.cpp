// A test that stops a run before its pattern is compiled lets the plan go to end on its own, as
// the window does, and so does one that stops a run in a read that does not answer. The window
// then ends the process without its static destructors; a test binary ends normally, so it
// waits for such plans and reads first, and says so when one never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "search/SThread.h"

namespace {

class PlansEnd : public testing::Environment {
 public:
  void TearDown() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto left = [] { return SThread::PlansLeftRunning() || SThread::ReadsLeftRunning(); };
    while (left() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(SThread::PlansLeftRunning()) << "a plan let go by a stopped run never ended";
    EXPECT_FALSE(SThread::ReadsLeftRunning()) << "a read let go by a stopped run never ended";
  }
};

testing::Environment* const plansEnd = testing::AddGlobalTestEnvironment(new PlansEnd);

}  // namespace
