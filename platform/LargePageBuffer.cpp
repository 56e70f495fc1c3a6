#include "platform/LargePageBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

#include "platform/AddressSanitizer.h"

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t Rounded(std::size_t size) { return (size + kLargePage - 1) / kLargePage * kLargePage; }

// The address sanitizer is told that the bytes past the size asked for are not the buffer's, as
// it knows the end of a malloc'd one; and, before a mapping goes or moves, that its bytes are
// free to be mapped again.
void KeepToAsked(char* bytes, std::size_t asked, std::size_t mapped) {
  TellSanitizerInBounds(bytes, asked);
  TellSanitizerOffLimits(bytes + asked, mapped - asked);
}

void Release(char* bytes, std::size_t mapped) {
  TellSanitizerInBounds(bytes, mapped);
  munmap(bytes, mapped);
}

}  // namespace

LargePageBuffer::LargePageBuffer(std::size_t size) {
  // Mapped a large page longer, so that a large-page boundary falls where it can start.
  const std::size_t rounded = Rounded(size);
  mapped_ = rounded + kLargePage;
  void* mapped = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    mapped_ = 0;
    throw std::bad_alloc();
  }
  char* start = static_cast<char*>(mapped);
  const std::size_t skip =
      (kLargePage - reinterpret_cast<std::uintptr_t>(start) % kLargePage) % kLargePage;
  bytes_ = start + skip;
  madvise(bytes_, rounded, MADV_HUGEPAGE);  // a hint: without it, small pages
  // What lies outside the aligned part goes back at once.
  if (skip > 0) munmap(start, skip);
  const std::size_t tail = mapped_ - skip - rounded;
  if (tail > 0) munmap(bytes_ + rounded, tail);
  mapped_ = rounded;
  KeepToAsked(bytes_, size, mapped_);
}

void LargePageBuffer::Resize(std::size_t size) {
  if (!bytes_) {
    *this = LargePageBuffer(size);
    return;
  }
  const std::size_t rounded = Rounded(size);
  if (rounded != mapped_) {
    // The pages move with the mapping: what it holds stays without a copy, as realloc keeps it.
    TellSanitizerInBounds(bytes_, mapped_);
    void* moved = mremap(bytes_, mapped_, rounded, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<char*>(moved);
    mapped_ = rounded;
    madvise(bytes_, mapped_, MADV_HUGEPAGE);
  }
  KeepToAsked(bytes_, size, mapped_);
}

LargePageBuffer::~LargePageBuffer() {
  if (bytes_) Release(bytes_, mapped_);
}

LargePageBuffer::LargePageBuffer(LargePageBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
  if (this != &other) {
    if (bytes_) Release(bytes_, mapped_);
    bytes_ = std::exchange(other.bytes_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}
