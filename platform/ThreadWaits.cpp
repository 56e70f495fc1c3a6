/*
 * Reads the calling thread's block input count from the kernel, and polls a flag every 2 ms up to
 * a deadline.
 */
#include "platform/ThreadWaits.h"

#include <sys/resource.h>

#include <thread>

#include "platform/SystemCalls.h"

std::int64_t BlocksReadByThisThread() {
  struct rusage usage;
  CountSystemCalls();
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return usage.ru_inblock;
}

bool AwaitFlag(const std::atomic<bool>& flag, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!flag.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Looks once more, as the flag may have been set during the last sleep.
  return flag.load(std::memory_order_acquire);
}
