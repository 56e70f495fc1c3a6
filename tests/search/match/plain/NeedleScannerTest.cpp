#include "search/match/plain/NeedleScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Every vector width finds what a byte-by-byte scan finds, at any alignment and length, with
// sets of one to six bytes (wider ones fall back to the scalar loop).
TEST(NeedleScanner, EveryWidthFindsWhatAPlainScanFinds) {
  using Vectors = NeedleScanner::Vectors;
  std::mt19937 rng(5);
  for (int k = 0; k < 3000; ++k) {
    const std::size_t length = 1 + rng() % 6;
    std::vector<NeedleScanner::ByteSet> sets(length);
    for (auto& set : sets)
      for (int n = 1 + rng() % (rng() % 4 == 0 ? 6 : 2); n > 0; --n) set.set('a' + rng() % 4);
    const NeedleScanner scanner(sets);
    std::string data(rng() % 300, 'x');
    for (char& c : data) c = char('a' + rng() % 6);
    const std::size_t from = data.empty() ? 0 : rng() % (data.size() + 1);
    std::size_t expected = NeedleScanner::npos;
    for (std::size_t p = from; p + length <= data.size() && expected == NeedleScanner::npos; ++p) {
      bool all = true;
      for (std::size_t j = 0; j < length; ++j) all = all && sets[j][(unsigned char)data[p + j]];
      if (all) expected = p;
    }
    for (Vectors v : {Vectors::None, Vectors::Sse2, Vectors::Avx2, Vectors::Avx512})
      ASSERT_EQ(scanner.FindWith(v, data.data(), data.size(), from), expected)
          << "case " << k << " width " << int(v);
  }
}

TEST(NeedleScanner, AnEmptySetNeverMatches) {
  std::vector<NeedleScanner::ByteSet> sets(2);
  sets[0].set('a');
  const NeedleScanner scanner(sets);
  EXPECT_EQ(scanner.Find("aaaa", 4, 0), NeedleScanner::npos);
}
