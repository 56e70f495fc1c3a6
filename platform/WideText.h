#pragma once
// The runtime's text helpers over UTF-16: ASCII-only upper-casing, and a 1-based search.
#include <cstddef>
#include <string>
#include <string_view>

// Folds "a".."z" to capitals; every other code unit (accented, full-width, Greek...) stays.
inline char16_t UpperCaseUnit(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c & ~0x20) : c; }

inline std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperCaseUnit(c);
  return out;
}

// 1-based position of the first occurrence of sub in text, 0 when there is none (or sub is empty).
inline std::size_t Pos(std::u16string_view sub, std::u16string_view text) {
  if (sub.empty()) return 0;
  const std::size_t at = text.find(sub);
  return at == std::u16string_view::npos ? 0 : at + 1;
}
