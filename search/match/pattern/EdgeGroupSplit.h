#pragma once
// "(^|[^a-z])foo" is "^foo|[^a-z]foo": a group at either end of a branch that holds "^" or "$" is
// written out into one branch per alternative, which brings the anchor to the branch's edge,
// where the anchor rewrite can take it.
#include <vector>

#include "search/match/pattern/PatternTree.h"

namespace pattern {

// Branches a pattern's groups are written out into, at most, in all: each adds its whole length
// to the automaton, and a group of groups beside an anchor would multiply them.
constexpr int kEdgeGroupBranches = 64;

// Appends branch to out, written out while budget (branches left) lasts; what is left over stays
// a group, which the anchor rewrite then refuses or widens.
void SplitEdgeGroups(Node branch, std::vector<Node>& out, int& budget);

}  // namespace pattern
