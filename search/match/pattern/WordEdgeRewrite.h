#pragma once
// Boost's \< and \> as Hyperscan's \b, where they mean the same.
#include "search/match/pattern/PatternTree.h"

namespace pattern {

// Boost's \< holds before a word byte that follows none (or the content's start), \> after a word
// byte that no word byte follows: where what comes after \< (before \>) in its sequence cannot be
// empty and must begin (end) with a word byte, each is the same as \b.
// Where they do not, they are dropped and said so.
void RewriteWordEdges(Node& n, Widening& widening);

}  // namespace pattern
