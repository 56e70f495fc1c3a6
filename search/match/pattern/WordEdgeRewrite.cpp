/*
 * Walks the tree from the leaves up and turns each \< or \> in a sequence into \b, or into the
 * empty string where its neighbours there do not prove the two equal.
 */
#include "search/match/pattern/WordEdgeRewrite.h"

namespace pattern {

void RewriteWordEdges(Node& n, Widening& widening) {
  for (Node& c : n.children) RewriteWordEdges(c, widening);
  if (n.kind != Node::Concat) return;
  const ByteSet words = AsciiWordBytes();
  for (std::size_t k = 0; k < n.children.size(); ++k) {
    Node& edge = n.children[k];
    if (edge.kind != Node::WordStart && edge.kind != Node::WordEnd) continue;
    const bool start = edge.kind == Node::WordStart;
    Node side = Node::Of(Node::Concat);
    if (start)
      side.children.assign(n.children.begin() + k + 1, n.children.end());
    else
      side.children.assign(n.children.begin(), n.children.begin() + k);
    // "\<[a-z]+" passes and becomes \b; in "\<x*" the side may be empty, so the edge is dropped
    // and the result is only a filter.
    if (Nullable(side) || (Edge(side, !start) & ~words).any()) {
      widening.Widen(start ? "\\< before what may not begin with a word byte"
                           : "\\> after what may not end with a word byte");
      edge = Node::Of(Node::Concat);
      continue;
    }
    edge = Node::Of(Node::WordBoundary);
  }
}

}  // namespace pattern
