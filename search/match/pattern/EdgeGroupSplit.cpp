/*
 * Splits one edge group at a time, front before back, and recurses on each resulting branch so
 * that nested groups and the other edge get their turn.
 */
#include "search/match/pattern/EdgeGroupSplit.h"

namespace pattern {

void SplitEdgeGroups(Node branch, std::vector<Node>& out, int& budget) {
  std::vector<Node> items = Items(std::move(branch));
  DropSpareEnds(items);
  for (const bool back : {false, true}) {
    if (items.empty()) break;
    const std::size_t at = back ? items.size() - 1 : 0;
    const Node& edge = items[at];
    if (edge.kind != Node::Alt || !Holds(edge, IsLineAnchor) || budget < int(edge.children.size()))
      continue;
    // Charged before recursing: 3 alternatives out of 64 leave 61 for deeper splits.
    budget -= int(edge.children.size());
    for (const Node& option : edge.children) {
      std::vector<Node> split = items;
      split[at] = option;
      SplitEdgeGroups(Sequence(std::move(split)), out, budget);
    }
    return;
  }
  out.push_back(Sequence(std::move(items)));
}

}  // namespace pattern
