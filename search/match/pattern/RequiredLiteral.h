#pragma once
// Runs of bytes that every match of a pattern must contain, read from its parsed tree, so that
// content holding none of them cannot match and need not go to Boost. Each position of a literal
// is a small set of bytes (a letter in both cases under (?i), say): it is searched as such
// (NeedleScanner). Read from the widened tree, literals stay sound: wherever Boost finds a match
// the widened pattern has one too, and that match holds a literal.
#include <vector>

#include "search/match/pattern/PatternTree.h"

namespace pattern {

using Literal = std::vector<ByteSet>;

// A position of a literal holds at most this many bytes: the needle search compares up to four
// at once, and a wider set rules out too little content to be worth a place.
constexpr std::size_t kWidestLiteralByte = 4;
// A set of more literals than this (a long alternation) is not used: each is a pass over the
// content, and Hyperscan's filter does that work better.
constexpr std::size_t kMostLiterals = 16;

// Literals of which every match holds at least one; none when no such set was found.
std::vector<Literal> RequiredLiterals(const Node& tree);

}  // namespace pattern
