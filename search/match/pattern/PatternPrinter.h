#pragma once
// Writes a tree out in Hyperscan's syntax, every byte by its code, so nothing in it is read as
// syntax by accident.
#include <string>

#include "search/match/pattern/PatternTree.h"

namespace pattern {

// Throws Refused for an assertion no rewrite could place.
std::string Print(const Node& n);

}  // namespace pattern
