#pragma once
// A pattern for Hyperscan: the search text parsed once (PatternParser), rewritten where Boost's
// meaning must be written out (its anchors, its word edges), and printed for hs_compile. The
// translation is exact, with a match in exactly the contents where Boost's search finds one, or
// widened, with a match wherever Boost finds one and maybe elsewhere too: then only good as a
// filter in front of Boost. The same tree gives the literals every match must hold.
#include <string>
#include <vector>

#include "search/match/pattern/RequiredLiteral.h"

struct PatternTranslation {
  bool translated = false;
  std::string expression;      // for hs_compile, without flags of its own
  bool matchesEmpty = false;   // may match an empty stretch (needs HS_FLAG_ALLOWEMPTY)
  bool alwaysMatches = false;  // matches every content, the empty one included
  std::string refusal;         // why it was not made
};

struct PatternAnalysis {
  PatternTranslation exact;      // translated only where nothing had to be widened
  PatternTranslation prefilter;  // the same, widened where it had to be
  std::vector<pattern::Literal> literals;
};

// pattern is the search text as typed (Boost has accepted it); the expression is "(" + pattern
// + ")".
PatternAnalysis AnalyzePattern(const std::string& pattern);

// The exact translation alone.
PatternTranslation TranslatePattern(const std::string& pattern);
// The widened translation alone: what cannot be translated exactly is widened (a back-reference
// to any stretch of content, a look-around or an assertion to nothing, an atomic group to the
// plain group, a possessive repeat to the greedy one, a named group to a group, a large count to
// an unbounded one). What is refused still (conditionals, recursion, \Q, verbs) gets none.
PatternTranslation TranslatePrefilter(const std::string& pattern);
