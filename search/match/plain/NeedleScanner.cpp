/*
 * Ranks the needle's positions by how rarely their bytes occur, keeps the best two as anchors and
 * searches content for places where both fit. The constructor fills the membership table and the
 * anchors, and the searches only read them. Find picks a width and FindWith the matching entry,
 * whose Scan tests a block of start positions at a time and confirms each candidate with
 * MatchesAt. Starts too near the end for a full block go to FindScalar, as does the whole search
 * when an anchor set is too wide or there are no vectors.
 */
#include "search/match/plain/NeedleScanner.h"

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
  // strchr would find the string's terminator for byte 0, so zero is kept out and scores 20. A
  // space scores 1000, 'e' 990 and '9', the last in the list, 260.
  if (byte != 0) {
    const char* at = std::strchr(kCommon, int(byte));
    if (at) return 1000 - int(at - kCommon) * 10;
  }
  return byte >= 0x80 ? 40 : 20;
}

#if defined(__x86_64__)

// A vector of bytes, as the compiler's vector extensions give it: compares and ors compile to
// the instructions of whichever width the function they are inlined into is compiled for.
template <std::size_t W>
struct ByteVector {
  typedef unsigned char type __attribute__((vector_size(W)));
};

// One vector width: how a compare result becomes one bit per position.
struct Sse2 {
  static constexpr std::size_t kWidth = 16;
  using Vec = ByteVector<16>::type;
  using Mask = unsigned;
  // A compare leaves 0xFF or 0 in each byte, and movemask collects the top bits, so bit i of the
  // mask stands for byte i of the vector.
  static Mask Bits(const Vec& e) { return Mask(_mm_movemask_epi8(__m128i(e))); }
};
struct Avx2 {
  static constexpr std::size_t kWidth = 32;
  using Vec = ByteVector<32>::type;
  using Mask = unsigned;
  __attribute__((target("avx2"))) static Mask Bits(const Vec& e) {
    return Mask(_mm256_movemask_epi8(__m256i(e)));
  }
};
struct Avx512 {
  static constexpr std::size_t kWidth = 64;
  using Vec = ByteVector<64>::type;
  using Mask = unsigned long long;
  __attribute__((target("avx512bw"))) static Mask Bits(const Vec& e) {
    return _mm512_movepi8_mask(__m512i(e));
  }
};

// Where a vector of content holds one of N bytes.
template <class Width, int N>
struct AnyOf {
  using Vec = typename Width::Vec;
  Vec c[N];
  explicit AnyOf(const unsigned char* bytes) {
    // Adding a scalar to a zero vector copies it into every lane.
    for (int i = 0; i < N; ++i) c[i] = Vec{} + bytes[i];
  }
  typename Width::Mask Hits(const unsigned char* at) const {
    Vec v;
    // The load goes through memcpy because p + offset has no particular alignment.
    std::memcpy(&v, at, sizeof v);
    Vec e = Vec(v == c[0]);
    for (int i = 1; i < N; ++i) e |= Vec(v == c[i]);
    return Width::Bits(e);
  }
};

// The vector loop: candidates where both anchors hold one of their bytes, checked in full.
// Returns a match, or npos with resume set to where the scalar tail takes over. Inlined, with
// the widths' compares, into each entry below, which is compiled for that width's instructions.
template <class Width, int N1, int N2>
std::size_t Scan(const NeedleScanner& needle, const unsigned char* data, std::size_t size,
                 std::size_t from, std::size_t off1, const unsigned char* bytes1,
                 std::size_t off2, const unsigned char* bytes2, std::size_t& resume) {
  const std::size_t length = needle.Length();
  // Both loads must stay inside the content, so the farther anchor sets the limit. With offsets 0
  // and 3, 16-byte vectors and size 100, reach is 19: blocks start at 0, 16 and so on to 80, and
  // resume becomes 96.
  const std::size_t reach = std::max(off1, off2) + Width::kWidth;
  const AnyOf<Width, N1> c1(bytes1);
  const AnyOf<Width, N2> c2(bytes2);
  std::size_t p = from;
  for (; p + reach <= size; p += Width::kWidth) {
    // Each load is shifted by its anchor's offset, so bit i in both masks speaks of the same
    // needle start, p + i.
    typename Width::Mask mask = c1.Hits(data + p + off1) & c2.Hits(data + p + off2);
    while (mask) {
      const std::size_t q = p + unsigned(__builtin_ctzll(mask));
      // The anchors may fit in the block while the needle's end lies past the content, so the
      // length is checked before MatchesAt reads. Bits are taken lowest first, which makes the
      // first hit the leftmost match.
      if (q + length <= size && needle.MatchesAt(data + q)) return q;
      mask &= mask - 1;
    }
  }
  resume = p;
  return NeedleScanner::npos;
}

// Picks the loop for the anchors' set sizes (2 or 4 bytes each).
template <class Width>
std::size_t Dispatch(const NeedleScanner& needle, const unsigned char* data, std::size_t size,
                     std::size_t from, std::size_t off1, const unsigned char* b1, int n1,
                     std::size_t off2, const unsigned char* b2, int n2, std::size_t& resume) {
  if (n1 == 2 && n2 == 2) return Scan<Width, 2, 2>(needle, data, size, from, off1, b1, off2, b2, resume);
  if (n1 == 2) return Scan<Width, 2, 4>(needle, data, size, from, off1, b1, off2, b2, resume);
  if (n2 == 2) return Scan<Width, 4, 2>(needle, data, size, from, off1, b1, off2, b2, resume);
  return Scan<Width, 4, 4>(needle, data, size, from, off1, b1, off2, b2, resume);
}

#define FINDTEXT_SCAN_ENTRY(Width, target)                                                     \
  __attribute__((target, flatten)) std::size_t Scan##Width(                                   \
      const NeedleScanner& needle, const unsigned char* data, std::size_t size,               \
      std::size_t from, std::size_t off1, const unsigned char* b1, int n1, std::size_t off2,  \
      const unsigned char* b2, int n2, std::size_t& resume) {                                 \
    return Dispatch<Width>(needle, data, size, from, off1, b1, n1, off2, b2, n2, resume);     \
  }
FINDTEXT_SCAN_ENTRY(Sse2, target("sse2"))
FINDTEXT_SCAN_ENTRY(Avx2, target("avx2"))
FINDTEXT_SCAN_ENTRY(Avx512, target("avx512bw"))
#undef FINDTEXT_SCAN_ENTRY

#endif

}  // namespace

// Needs at least one set, since order[0] is read below. A position's score is the sum over its
// set: for a caseless "eq", 'e' gets 990 + 660 and 'q' 20 + 20, so 'q' becomes the first anchor.
NeedleScanner::NeedleScanner(const std::vector<ByteSet>& sets)
    : length_(sets.size()), member_(sets.size() * 256) {
  std::vector<long> score(length_);
  for (std::size_t j = 0; j < length_; ++j) {
    long s = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (!sets[j][b]) continue;
      member_[j * 256 + b] = 1;
      s += Frequency(b);
    }
    // A position that accepts no byte can never match, so FindWith answers npos at once.
    if (sets[j].none()) impossible_ = true;
    // Sets too wide for the vector compares rank last.
    score[j] = sets[j].count() > 4 ? 1000000 + s : s;
  }
  std::vector<std::size_t> order(length_);
  for (std::size_t j = 0; j < length_; ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return score[a] < score[b]; });
  auto anchor = [&](std::size_t j) {
    Anchor a{j, {}, 0};
    const std::size_t count = sets[j].count();
    // A count of 0 rules out the vector loop, but the offset stays valid because FindScalar
    // filters on first_ whatever its set's size.
    if (count == 0 || count > 4) return a;
    int n = 0;
    for (unsigned b = 0; b < 256; ++b)
      if (sets[j][b]) a.bytes[n++] = static_cast<unsigned char>(b);
    a.count = count <= 2 ? 2 : 4;
    // A set of three becomes a, b, c, a. Repeating a member keeps the compares from hitting a byte
    // outside the set.
    for (int i = n; i < a.count; ++i) a.bytes[i] = a.bytes[0];
    return a;
  };
  first_ = anchor(order[0]);
  // A needle of one position uses it for both anchors.
  second_ = anchor(order[length_ > 1 ? 1 : 0]);
  vector_ = first_.count != 0 && second_.count != 0;
#if defined(__x86_64__)
  avx2_ = __builtin_cpu_supports("avx2");
  avx512_ = __builtin_cpu_supports("avx512bw");
#endif
}

// The caller must make sure that Length() bytes can be read from at.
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

std::size_t NeedleScanner::FindWith(Vectors vectors, const char* data, std::size_t size,
                                    std::size_t from) const {
  // The length test comes first so that size - length_ cannot wrap. With size 10 and length 4, the
  // last start allowed is 6.
  if (impossible_ || length_ > size || from > size - length_) return npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (vector_ && vectors != Vectors::None) {
    // Relies on the order of the Vectors enumerators: a request for Avx512 that the processor
    // lacks falls to AVX2 if present, then to SSE2, which every x86-64 processor has.
    const auto scan = vectors == Vectors::Avx512 && avx512_ ? ScanAvx512
                      : vectors >= Vectors::Avx2 && avx2_   ? ScanAvx2
                                                            : ScanSse2;
    std::size_t resume = from;
    const std::size_t found = scan(*this, bytes, size, from, first_.offset, first_.bytes,
                                   first_.count, second_.offset, second_.bytes, second_.count,
                                   resume);
    return found != npos ? found : FindScalar(bytes, size, resume);
  }
#else
  (void)vectors;
#endif
  return FindScalar(bytes, size, from);
}

std::size_t NeedleScanner::FindScalar(const unsigned char* data, std::size_t size,
                                      std::size_t from) const {
  const std::uint8_t* anchor = member_.data() + first_.offset * 256;
  for (std::size_t p = from; p + length_ <= size; ++p)
    if (anchor[data[p + first_.offset]] && MatchesAt(data + p)) return p;
  return npos;
}


std::vector<NeedleScanner::ByteSet> NeedleScanner::AsciiCaseless(const std::string& bytes) {
  std::vector<ByteSet> sets(bytes.size());
  for (std::size_t j = 0; j < bytes.size(); ++j) {
    const unsigned char c = static_cast<unsigned char>(bytes[j]);
    sets[j].set(c);
    // Setting bit 0x20 folds 'A' (0x41) onto 'a' (0x61), and flipping it gives the other case. '['
    // (0x5B) becomes 0x7B, past 'z', and stays alone, as do bytes from 0x80 up.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') sets[j].set(c ^ 0x20);
  }
  return sets;
}

std::vector<NeedleScanner::ByteSet> NeedleScanner::Exact(const std::string& bytes) {
  std::vector<ByteSet> sets(bytes.size());
  // Without the cast, a negative char would turn into a huge bit index and set would throw.
  for (std::size_t j = 0; j < bytes.size(); ++j) sets[j].set(static_cast<unsigned char>(bytes[j]));
  return sets;
}
