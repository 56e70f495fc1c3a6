#pragma once
// Whether this build runs under the address sanitizer (GCC and clang say so differently), and how
// to tell it which bytes of memory the program mapped itself are not to be touched.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FINDTEXT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FINDTEXT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(FINDTEXT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
inline void TellSanitizerOffLimits(void* bytes, std::size_t size) {
  ASAN_POISON_MEMORY_REGION(bytes, size);
}
inline void TellSanitizerInBounds(void* bytes, std::size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(bytes, size);
}
#else
inline void TellSanitizerOffLimits(void*, std::size_t) {}
inline void TellSanitizerInBounds(void*, std::size_t) {}
#endif
