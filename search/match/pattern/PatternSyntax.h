#pragma once
// Translates a pattern (already accepted by Boost.Regex, Perl syntax, default flags) into a
// Hyperscan expression that has a match in exactly the contents where Boost's search finds one.
// Only a subset is translated: literals, ".", bracket lists, the class escapes, groups,
// alternations, greedy and lazy repeats, (?i) and (?-i) scopes ((?s) and (?m) change nothing
// under Boost's default flags), \b \A \z, and "^" or "$" at the start or end of a branch of the
// whole pattern, or of a group there. Everything else is refused and stays with Boost.
//
// What a single byte of the pattern stands for is asked of Boost itself: each literal, class and
// escape is matched by Boost against every byte value, so case folding and the classes follow
// Boost's traits exactly. Only the structure is this parser's own.
#include <string>

struct PatternTranslation {
  bool translated = false;
  std::string expression;  // for hs_compile, without flags of its own
  bool matchesEmpty = false;  // may match an empty stretch (needs HS_FLAG_ALLOWEMPTY)
  bool alwaysMatches = false;  // matches every content, the empty one included
  std::string refusal;     // why it stays with Boost
};

// pattern is the search text as typed; the expression is "(" + pattern + ")".
PatternTranslation TranslatePattern(const std::string& pattern);

// For a pattern TranslatePattern refuses: an expression that has a match wherever Boost finds
// one, and maybe elsewhere too, so that content without a match of it needs no Boost at all.
// What cannot be translated exactly is widened: a back-reference to any stretch of content, a
// look-around or an assertion to nothing (it holds everywhere), an atomic group to the plain
// group, a possessive repeat to the greedy one, a named group to a group. What is refused
// still (conditionals, recursion, \Q, verbs, counts above 1000) gets no such expression.
PatternTranslation TranslatePrefilter(const std::string& pattern);
