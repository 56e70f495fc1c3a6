#pragma once
// A count of the system calls a search makes for its folders and files (opens, reads, folder
// listings, closes, io_uring's submissions), kept where they are made, so that a run can say
// what each file costs. Waits between threads (inside the C++ library's locks) are not counted.
#include <atomic>
#include <cstdint>

inline std::atomic<std::uint64_t>& SystemCallCounter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter;
}
inline void CountSystemCalls(std::uint64_t n = 1) {
  SystemCallCounter().fetch_add(n, std::memory_order_relaxed);
}
inline std::uint64_t SystemCallsSoFar() {
  return SystemCallCounter().load(std::memory_order_relaxed);
}
