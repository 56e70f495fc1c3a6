#pragma once
// Finds a needle given as a sequence of byte sets: at a match, byte j of the content is one of
// the bytes of set j. Looks for the two rarest positions at once with vector compares (AVX-512,
// AVX2 or SSE2, whichever the processor has), then checks the whole needle.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NeedleScanner {
 public:
  using ByteSet = std::bitset<256>;
  static constexpr std::size_t npos = std::size_t(-1);

  explicit NeedleScanner(const std::vector<ByteSet>& sets);  // at least one set

  std::size_t Length() const { return length_; }
  // The first position p >= from with p + Length() <= size where the needle occurs, or npos.
  std::size_t Find(const char* data, std::size_t size, std::size_t from) const;

  // The same with given vector instructions (for tests; ones the processor lacks are not used).
  enum class Vectors { None, Sse2, Avx2, Avx512 };
  std::size_t FindWith(Vectors vectors, const char* data, std::size_t size,
                       std::size_t from) const;
  bool MatchesAt(const unsigned char* at) const;

  // The needle's sets for an exact byte string, ASCII letters in either case.
  static std::vector<ByteSet> AsciiCaseless(const std::string& bytes);
  // The needle's sets for an exact byte string.
  static std::vector<ByteSet> Exact(const std::string& bytes);

 private:
  struct Anchor {
    std::size_t offset;
    unsigned char bytes[4];  // its set, padded by repeating a member
    int count;               // 2 or 4 after padding; more than 4 members: 0
  };
  std::size_t FindScalar(const unsigned char* data, std::size_t size, std::size_t from) const;

  std::size_t length_;
  bool impossible_ = false;
  std::vector<std::uint8_t> member_;  // member_[j * 256 + byte]
  Anchor first_{}, second_{};
  bool vector_ = false;  // both anchors fit the vector compares
  bool avx2_ = false;
  bool avx512_ = false;
};
