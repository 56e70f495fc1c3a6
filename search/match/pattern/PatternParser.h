#pragma once
// Parses a pattern (already accepted by Boost.Regex: Perl syntax, default flags) into a tree.
// Taken exactly: literals, ".", bracket lists, the class escapes, groups, alternations, greedy
// and lazy repeats, (?i) and (?-i) scopes ((?s) and (?m) change nothing under Boost's default
// flags), \b \< \> \A \z, "^" and "$". Widened, and said so through the Widening: a
// back-reference to any stretch of content, a look-around or an assertion Hyperscan lacks to
// nothing (it holds everywhere), an atomic group to the plain group, a possessive repeat to the
// greedy one, a named group to a group, a count above kLargestCount to an unbounded one.
// Refused (Refused thrown): conditionals, recursion, \Q, verbs, other modes.
//
// What a single byte of the pattern stands for is asked of Boost itself: each literal, class and
// escape is matched by Boost against every byte value, so case folding and the classes follow
// Boost's traits exactly. Only the structure is this parser's own.
#include <string>

#include "search/match/pattern/PatternTree.h"

namespace pattern {

// Counted repeats above this stay with Boost: Hyperscan writes each count out into states of
// its automaton, and a few nested ones would make it huge. The filter takes them unbounded.
constexpr int kLargestCount = 1000;

// expression is "(" + the search text + ")".
Node Parse(const std::string& expression, Widening& widening);

}  // namespace pattern
