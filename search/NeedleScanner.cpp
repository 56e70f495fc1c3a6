/*
 * Finds the first place in a byte buffer where each needle position holds a byte of that
 * position's set. The constructor flattens the sets into a table of 256 entries per position and
 * picks the positions with the rarest bytes as anchors. Find and FindWith choose a loop by
 * processor support; the vector loops compare just the anchors, 16, 32 or 64 starts at a time, and
 * confirm candidates with MatchesAt. The starts they leave at the end go to FindScalar, which also
 * serves needles whose anchors do not suit vector compares.
 */
#include "NeedleScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// How common a byte is in text and source code, roughly; the rarest positions of the needle make
// the best anchors.
int Frequency(unsigned byte) {
  static const char kCommon[] =
      " etaoinsrlhcdu\n_pmf.,;()*/=-gbyT\t#ESARINOLCDP0x1\"2vwk{}<>FMUB:'&[]+H3456789";
  // strchr also finds the terminating zero, so byte 0 is kept out or it would score as a listed
  // character.
  if (byte != 0) {
    const char* at = std::strchr(kCommon, int(byte));
    if (at) return 1000 - int(at - kCommon) * 10;
  }
  // Unlisted bytes score far below the listed ones, so they are preferred as anchors.
  return byte >= 0x80 ? 40 : 20;
}

#if defined(__x86_64__)

// The vector loops: candidates where both anchors hold one of their bytes, checked in full.
// They return a match, or npos with resume set to where the scalar tail takes over.
template <int N1, int N2>
std::size_t ScanSse2(const NeedleScanner& needle, const unsigned char* data, std::size_t size,
                     std::size_t from, std::size_t off1, const unsigned char* bytes1,
                     std::size_t off2, const unsigned char* bytes2, std::size_t& resume) {
  const std::size_t length = needle.Length();
  // Both loads read 16 bytes from their offset, so this bound keeps them inside the buffer. With
  // offsets 0 and 5 reach is 21: in 100 bytes p runs from 0 to 64, and 80 is left to the tail.
  const std::size_t reach = std::max(off1, off2) + 16;
  __m128i c1[N1], c2[N2];
  for (int i = 0; i < N1; ++i) c1[i] = _mm_set1_epi8(char(bytes1[i]));
  for (int i = 0; i < N2; ++i) c2[i] = _mm_set1_epi8(char(bytes2[i]));
  std::size_t p = from;
  for (; p + reach <= size; p += 16) {
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + off1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + off2));
    __m128i e1 = _mm_cmpeq_epi8(v1, c1[0]);
    for (int i = 1; i < N1; ++i) e1 = _mm_or_si128(e1, _mm_cmpeq_epi8(v1, c1[i]));
    __m128i e2 = _mm_cmpeq_epi8(v2, c2[0]);
    for (int i = 1; i < N2; ++i) e2 = _mm_or_si128(e2, _mm_cmpeq_epi8(v2, c2[i]));
    // Bit i is set when start p + i has a fitting byte at both anchors.
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(e1, e2)));
    while (mask) {
      // The lowest bit comes first, so the match returned is the earliest.
      const std::size_t q = p + unsigned(__builtin_ctz(mask));
      // The loop bound covers the anchors only; the rest of the needle may run past the end, so
      // its length is checked before MatchesAt reads it.
      if (q + length <= size && needle.MatchesAt(data + q)) return q;
      mask &= mask - 1;
    }
  }
  // Starts from `from` up to p are ruled out; p itself is still untested.
  resume = p;
  return NeedleScanner::npos;
}

// The same loop over 32 starts. The target attribute lets this one function use AVX2 while the
// rest of the file is built for the baseline, so it may run only after the processor check.
template <int N1, int N2>
__attribute__((target("avx2"))) std::size_t ScanAvx2(
    const NeedleScanner& needle, const unsigned char* data, std::size_t size, std::size_t from,
    std::size_t off1, const unsigned char* bytes1, std::size_t off2,
    const unsigned char* bytes2, std::size_t& resume) {
  const std::size_t length = needle.Length();
  const std::size_t reach = std::max(off1, off2) + 32;
  __m256i c1[N1], c2[N2];
  for (int i = 0; i < N1; ++i) c1[i] = _mm256_set1_epi8(char(bytes1[i]));
  for (int i = 0; i < N2; ++i) c2[i] = _mm256_set1_epi8(char(bytes2[i]));
  std::size_t p = from;
  for (; p + reach <= size; p += 32) {
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + off1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + off2));
    __m256i e1 = _mm256_cmpeq_epi8(v1, c1[0]);
    for (int i = 1; i < N1; ++i) e1 = _mm256_or_si256(e1, _mm256_cmpeq_epi8(v1, c1[i]));
    __m256i e2 = _mm256_cmpeq_epi8(v2, c2[0]);
    for (int i = 1; i < N2; ++i) e2 = _mm256_or_si256(e2, _mm256_cmpeq_epi8(v2, c2[i]));
    unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(e1, e2)));
    while (mask) {
      const std::size_t q = p + unsigned(__builtin_ctz(mask));
      if (q + length <= size && needle.MatchesAt(data + q)) return q;
      mask &= mask - 1;
    }
  }
  resume = p;
  return NeedleScanner::npos;
}

// The same loop over 64 starts, with the same need for a processor check.
template <int N1, int N2>
__attribute__((target("avx512bw"))) std::size_t ScanAvx512(
    const NeedleScanner& needle, const unsigned char* data, std::size_t size, std::size_t from,
    std::size_t off1, const unsigned char* bytes1, std::size_t off2,
    const unsigned char* bytes2, std::size_t& resume) {
  const std::size_t length = needle.Length();
  const std::size_t reach = std::max(off1, off2) + 64;
  __m512i c1[N1], c2[N2];
  for (int i = 0; i < N1; ++i) c1[i] = _mm512_set1_epi8(char(bytes1[i]));
  for (int i = 0; i < N2; ++i) c2[i] = _mm512_set1_epi8(char(bytes2[i]));
  std::size_t p = from;
  for (; p + reach <= size; p += 64) {
    const __m512i v1 = _mm512_loadu_si512(data + p + off1);
    const __m512i v2 = _mm512_loadu_si512(data + p + off2);
    // These compares yield a bit mask directly, so no movemask step is needed.
    __mmask64 e1 = _mm512_cmpeq_epi8_mask(v1, c1[0]);
    for (int i = 1; i < N1; ++i) e1 |= _mm512_cmpeq_epi8_mask(v1, c1[i]);
    __mmask64 e2 = _mm512_cmpeq_epi8_mask(v2, c2[0]);
    for (int i = 1; i < N2; ++i) e2 |= _mm512_cmpeq_epi8_mask(v2, c2[i]);
    unsigned long long mask = e1 & e2;
    while (mask) {
      // The mask has 64 bits; the 32-bit count would lose the upper half.
      const std::size_t q = p + unsigned(__builtin_ctzll(mask));
      if (q + length <= size && needle.MatchesAt(data + q)) return q;
      mask &= mask - 1;
    }
  }
  resume = p;
  return NeedleScanner::npos;
}

#endif

}  // namespace

// Needs at least one position, since order[0] is read unconditionally.
NeedleScanner::NeedleScanner(const std::vector<ByteSet>& sets)
    : length_(sets.size()), member_(sets.size() * 256) {
  // Lower means rarer. A position's score sums over its set, so each further byte it accepts makes
  // it a worse anchor.
  std::vector<long> score(length_);
  for (std::size_t j = 0; j < length_; ++j) {
    long s = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (!sets[j][b]) continue;
      member_[j * 256 + b] = 1;
      s += Frequency(b);
    }
    // A position that accepts no byte rules out every match, and FindWith then returns npos
    // without scanning.
    if (sets[j].none()) impossible_ = true;
    // Sets too wide for the vector compares rank last.
    score[j] = sets[j].count() > 4 ? 1000000 + s : s;
  }
  std::vector<std::size_t> order(length_);
  for (std::size_t j = 0; j < length_; ++j) order[j] = j;
  // For the exact needle "eq" the scores are 990 and 20, so q becomes the first anchor. Ties keep
  // needle order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return score[a] < score[b]; });
  auto anchor = [&](std::size_t j) {
    Anchor a{j, {}, 0};
    const std::size_t count = sets[j].count();
    // A count of 0 marks an anchor the vector loops cannot use, which turns vector_ off.
    if (count == 0 || count > 4) return a;
    int n = 0;
    for (unsigned b = 0; b < 256; ++b)
      if (sets[j][b]) a.bytes[n++] = static_cast<unsigned char>(b);
    // Rounding up to 2 or 4 limits the loops to four template combinations. A set of a, b and c
    // becomes a, b, c, a; the repeated compare changes nothing.
    a.count = count <= 2 ? 2 : 4;
    for (int i = n; i < a.count; ++i) a.bytes[i] = a.bytes[0];
    return a;
  };
  first_ = anchor(order[0]);
  // A needle of one byte uses its only position as both anchors.
  second_ = anchor(order[length_ > 1 ? 1 : 0]);
  vector_ = first_.count != 0 && second_.count != 0;
#if defined(__x86_64__)
  avx2_ = __builtin_cpu_supports("avx2");
  avx512_ = __builtin_cpu_supports("avx512bw");
#endif
}

// Reads length_ bytes from `at`, so callers check first that they lie within the buffer.
bool NeedleScanner::MatchesAt(const unsigned char* at) const {
  const std::uint8_t* member = member_.data();
  for (std::size_t j = 0; j < length_; ++j, member += 256)
    if (!member[at[j]]) return false;
  return true;
}

std::size_t NeedleScanner::Find(const char* data, std::size_t size, std::size_t from) const {
  return FindWith(avx512_ ? Vectors::Avx512 : avx2_ ? Vectors::Avx2 : Vectors::Sse2, data, size,
                  from);
}

// `vectors` is an upper limit, not a demand: Avx512 on a processor with AVX2 alone drops to the
// AVX2 loop. The >= tests rely on the enumerators rising with width.
std::size_t NeedleScanner::FindWith(Vectors vectors, const char* data, std::size_t size,
                                    std::size_t from) const {
  // The length test must come before the subtraction, which would wrap around for a needle longer
  // than the buffer.
  if (impossible_ || length_ > size || from > size - length_) return npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (vector_) {
    if (vectors == Vectors::Avx512 && avx512_) return FindAvx512(bytes, size, from);
    if (vectors >= Vectors::Avx2 && avx2_) return FindAvx2(bytes, size, from);
    if (vectors >= Vectors::Sse2) return FindSse2(bytes, size, from);
  }
#else
  (void)vectors;
#endif
  return FindScalar(bytes, size, from);
}

std::size_t NeedleScanner::FindScalar(const unsigned char* data, std::size_t size,
                                      std::size_t from) const {
  // The table row accepts a set of any width, so this loop works where the anchors have no vector
  // form.
  const std::uint8_t* anchor = member_.data() + first_.offset * 256;
  for (std::size_t p = from; p + length_ <= size; ++p)
    if (anchor[data[p + first_.offset]] && MatchesAt(data + p)) return p;
  return npos;
}

#if defined(__x86_64__)

// Turns the anchors' runtime counts into template arguments, then lets FindScalar finish from
// resume. It declares locals and returns, so it has to be the whole body of a method.
#define FINDTEXT_DISPATCH(Scan)                                                              \
  std::size_t resume = from, found;                                                          \
  const std::size_t o1 = first_.offset, o2 = second_.offset;                                 \
  const unsigned char *b1 = first_.bytes, *b2 = second_.bytes;                               \
  if (first_.count == 2 && second_.count == 2)                                               \
    found = Scan<2, 2>(*this, data, size, from, o1, b1, o2, b2, resume);                     \
  else if (first_.count == 2)                                                                \
    found = Scan<2, 4>(*this, data, size, from, o1, b1, o2, b2, resume);                     \
  else if (second_.count == 2)                                                               \
    found = Scan<4, 2>(*this, data, size, from, o1, b1, o2, b2, resume);                     \
  else                                                                                       \
    found = Scan<4, 4>(*this, data, size, from, o1, b1, o2, b2, resume);                     \
  return found != npos ? found : FindScalar(data, size, resume);

std::size_t NeedleScanner::FindSse2(const unsigned char* data, std::size_t size,
                                    std::size_t from) const {
  FINDTEXT_DISPATCH(ScanSse2)
}

std::size_t NeedleScanner::FindAvx2(const unsigned char* data, std::size_t size,
                                    std::size_t from) const {
  FINDTEXT_DISPATCH(ScanAvx2)
}

std::size_t NeedleScanner::FindAvx512(const unsigned char* data, std::size_t size,
                                      std::size_t from) const {
  FINDTEXT_DISPATCH(ScanAvx512)
}

#undef FINDTEXT_DISPATCH

#endif

std::vector<NeedleScanner::ByteSet> NeedleScanner::AsciiCaseless(const std::string& bytes) {
  std::vector<ByteSet> sets(bytes.size());
  for (std::size_t j = 0; j < bytes.size(); ++j) {
    const unsigned char c = static_cast<unsigned char>(bytes[j]);
    sets[j].set(c);
    // Setting bit 0x20 folds upper case onto lower, so one range test covers both: K (0x4B) also
    // accepts k (0x6B). The neighbours @ and [ fold to 0x60 and 0x7B, just outside the range, and
    // stay exact.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') sets[j].set(c ^ 0x20);
  }
  return sets;
}

std::vector<NeedleScanner::ByteSet> NeedleScanner::Exact(const std::string& bytes) {
  std::vector<ByteSet> sets(bytes.size());
  // Without the cast, a byte of 0x80 or more would become a huge index where char is signed.
  for (std::size_t j = 0; j < bytes.size(); ++j) sets[j].set(static_cast<unsigned char>(bytes[j]));
  return sets;
}
