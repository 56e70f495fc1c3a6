/*
 * Builds a regular expression by recursion: an alternation strings together atoms, each perhaps
 * repeated, and a group atom holds another alternation one depth further down. Every choice is
 * drawn from the caller's pick and nothing is kept between calls, so the same draws give the same
 * text. Contents come from a separate, small alphabet that overlaps the patterns' literals.
 */
#pragma once
// Random patterns over the subset the Hyperscan translation takes and its edges (line anchors
// beside CR, LF and FF, classes, repeats, empty alternatives, case scopes, bytes above 0x7F),
// with a few constructs it must refuse; and random contents over bytes that tell them apart.
// pick(n) gives a number below n.
#include <cstddef>
#include <iterator>
#include <string>

namespace random_pattern {

// Declared ahead because Atom calls it for a group's inside, while its own body reaches Atom
// through Quantified.
template <class Pick>
std::string Alternation(Pick& pick, int depth);

template <class Pick>
std::string Atom(Pick& pick, int depth) {
  static const char* const literals[] = {"a", "b", "A", "B", "x", "_", "0", " ", "#", "\xB0",
                                         "\xE9", "\xC9", "\r", "\n", "\f", "-", "\xAA"};
  static const char* const escapes[] = {"\\d", "\\w", "\\s", "\\D", "\\W", "\\S", "\\n", "\\r",
                                        "\\f", "\\t", "\\x41", "\\xb0", "\\.", "\\-", "\\h", "\\v",
                                        "\\e", "\\#"};
  static const char* const classes[] = {
      "[a-c]",        "[^a]",          "[A-Z_]",   "[[:alpha:]]", "[[:space:]]",   "[^[:alnum:]]",
      "[\\r\\n]",     "[\\x80-\\xff]", "[a\\]]",   "[]a]",        "[\\d_]",        "[[:punct:]]",
      "[[:upper:]b]", "[^\\n]",        "[\\w-]",   "[[:word:]]",  "[[:blank:]]",   "[\xB0-\xE9]",
      "[^\\x00-\\x7f]", "[\\x41-\\x5a\\x0d]"};
  static const char* const anchors[] = {"^", "$", "\\b", "\\B", "\\A", "\\z",
                                        "\\Z", "\\<", "\\>", "\\1"};
  static const char* const modes[] = {"(?i)", "(?-i)", "(?s)", "(?m)", "(?is)", "(?-s)"};
  // Deeper than 2 the draw ends at 8, so the group case cannot come up and the recursion stops:
  // groups open at depths 0, 1 and 2 only.
  switch (pick(depth > 2 ? 9 : 11)) {
    case 0:
    case 1:
    case 2:
      return literals[pick(std::size(literals))];
    case 3:
      return ".";
    case 4:
      return escapes[pick(std::size(escapes))];
    case 5:
      return classes[pick(std::size(classes))];
    case 6:
    case 7:
      return anchors[pick(std::size(anchors))];
    case 8:
      return modes[pick(std::size(modes))];
    default: {
      static const char* const opens[] = {"(", "(?:", "(?i:", "(?-i:", "(?s:", "(?m-i:"};
      return opens[pick(std::size(opens))] + Alternation(pick, depth + 1) + ")";
    }
  }
}

template <class Pick>
std::string Quantified(Pick& pick, int depth) {
  static const char* const repeats[] = {"*", "+", "?", "{2}", "{1,3}", "{0,}", "*?", "+?", "{0}",
                                        "{3,}", "??"};
  std::string atom = Atom(pick, depth);
  // One atom in three gets a repeat, whatever its kind, so `^*` or `(?i)+` can come out.
  if (pick(3) == 0) atom += repeats[pick(std::size(repeats))];
  return atom;
}

template <class Pick>
std::string Alternation(Pick& pick, int depth) {
  std::string out;
  const int branches = pick(4) == 0 ? 2 : 1;
  for (int branch = 0; branch < branches; ++branch) {
    if (branch > 0) out += "|";
    // Zero to four atoms; zero leaves the branch empty, as in `a|` or `()`.
    for (int n = pick(5); n > 0; --n) out += Quantified(pick, depth);
  }
  return out;
}

template <class Pick>
std::string Pattern(Pick& pick) {
  std::string p = Alternation(pick, 0);
  if (pick(3) == 0) p += "|" + Alternation(pick, 0);
  // Empty only when a single branch without atoms was drawn and no second part added; a lone `|`
  // stays.
  return p.empty() ? "a*" : p;
}

template <class Pick>
std::string Content(Pick& pick) {
  static const char bytes[] = "aAbBxX_09 #.-\r\n\f\t\xB0\xE9\xC9\xAA";
  std::string out;
  // The 1 taken off leaves out the literal's closing zero, so no content holds a zero byte;
  // lengths run from 0 to 23.
  for (int n = pick(24); n > 0; --n) out += bytes[pick(sizeof bytes - 1)];
  return out;
}

}  // namespace random_pattern
