#include "platform/LargePageBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/AddressSanitizer.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + i * 7 % 26);
  return bytes;
}

// What it holds stays through growing (the mapping may move) and shrinking, up to the smaller
// size, and within the same whole large pages it does not move.
TEST(LargePageBuffer, ResizeKeepsWhatItHolds) {
  const std::string first = Pattern(300 << 10);
  LargePageBuffer buffer;
  buffer.Resize(first.size());
  ASSERT_NE(buffer.get(), nullptr);
  EXPECT_EQ(buffer.size(), std::size_t(2) << 20);
  std::memcpy(buffer.get(), first.data(), first.size());
  char* const before = buffer.get();
  buffer.Resize(std::size_t(1) << 20);  // the same large page
  EXPECT_EQ(buffer.get(), before);

  buffer.Resize(std::size_t(9) << 20);
  EXPECT_EQ(buffer.size(), std::size_t(10) << 20);
  EXPECT_EQ(std::memcmp(buffer.get(), first.data(), first.size()), 0);
  const std::string far = Pattern(std::size_t(9) << 20);
  std::memcpy(buffer.get(), far.data(), far.size());

  buffer.Resize(std::size_t(3) << 20);
  EXPECT_EQ(buffer.size(), std::size_t(4) << 20);
  EXPECT_EQ(std::memcmp(buffer.get(), far.data(), std::size_t(3) << 20), 0);
}

#if defined(FINDTEXT_ADDRESS_SANITIZER)
// Past the size asked for is past the buffer's end, though the page goes on.
TEST(LargePageBufferDeathTest, ABytePastTheSizeAskedForIsAnError) {
  LargePageBuffer buffer(1000);
  buffer.get()[999] = 'x';
  EXPECT_DEATH(static_cast<volatile char*>(buffer.get())[1000] = 'x', "use-after-poison");
  buffer.Resize(5000);
  buffer.get()[4999] = 'x';
  EXPECT_DEATH(static_cast<volatile char*>(buffer.get())[5000] = 'x', "use-after-poison");
}
#endif

}  // namespace
