#pragma once
// Whether this build runs under the thread sanitizer (GCC and clang say so differently), and how
// to tell it of an order between threads that it cannot see: a release on one side, an acquire of
// the same address on the other.
#if defined(__SANITIZE_THREAD__)
#define FINDTEXT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FINDTEXT_THREAD_SANITIZER 1
#endif
#endif

#if defined(FINDTEXT_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
inline void TellSanitizerRelease(void* address) { __tsan_release(address); }
inline void TellSanitizerAcquire(void* address) { __tsan_acquire(address); }
#else
inline void TellSanitizerRelease(void*) {}
inline void TellSanitizerAcquire(void*) {}
#endif
