#pragma once
// Memory laid on the machine's large pages where the system lends them (transparent huge pages,
// when asked for), rounded up to whole large pages: for the buffers many files in flight read
// into, and for the blocks of a long list of paths. Filling it then costs a fault every 2 MiB
// rather than one every 4 KiB, which a virtual machine makes dear. Nothing is written to it
// first: a page comes in when it is first written.
#include <cstddef>

class LargePageBuffer {
 public:
  LargePageBuffer() = default;
  explicit LargePageBuffer(std::size_t size);
  ~LargePageBuffer();
  LargePageBuffer(LargePageBuffer&& other) noexcept;
  LargePageBuffer& operator=(LargePageBuffer&& other) noexcept;
  LargePageBuffer(const LargePageBuffer&) = delete;
  LargePageBuffer& operator=(const LargePageBuffer&) = delete;

  // Grows or shrinks it, keeping what it holds up to the smaller size; it may move. Within the
  // same whole large pages it stays put. Under the address sanitizer a byte past the size asked
  // for is an error, as it is past the end of a malloc'd buffer.
  void Resize(std::size_t size);

  char* get() const { return bytes_; }
  std::size_t size() const { return mapped_; }  // the size asked for, rounded up

 private:
  char* bytes_ = nullptr;
  std::size_t mapped_ = 0;
};
