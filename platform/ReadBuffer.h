#pragma once
// A large buffer that reads land in, for many files in flight at once: laid on the machine's
// large pages where the system lends them (transparent huge pages, when asked for), so that
// filling it costs a few page faults rather than one every 4 KiB, which a virtual machine makes
// dear. Nothing is written to it first: a page comes in when a read first fills it.
#include <cstddef>

class ReadBuffer {
 public:
  ReadBuffer() = default;
  explicit ReadBuffer(std::size_t size);
  ~ReadBuffer();
  ReadBuffer(ReadBuffer&& other) noexcept;
  ReadBuffer& operator=(ReadBuffer&& other) noexcept;
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  char* get() const { return bytes_; }

 private:
  char* bytes_ = nullptr;
  std::size_t mapped_ = 0;
};
