#include "search/match/pattern/LineAnchorRewrite.h"

namespace pattern {

namespace {

// The empty matches of n: the assertions they pass, or Nothing.
Node EmptyPart(const Node& n) {
  switch (n.kind) {
    case Node::Bytes:
      return Nothing();
    case Node::Concat: {
      std::vector<Node> parts;
      for (const Node& c : n.children) parts.push_back(EmptyPart(c));
      return Sequence(std::move(parts));
    }
    case Node::Alt: {
      std::vector<Node> options;
      for (const Node& c : n.children) options.push_back(EmptyPart(c));
      return Either(std::move(options));
    }
    case Node::Repeat:
      if (Nullable(n.children[0])) Refuse("a repeat of what may be empty next to an anchor");
      return n.min == 0 ? Node::Of(Node::Concat) : Nothing();
    default:
      return n;  // an assertion
  }
}

// The matches of n that hold a byte and do not begin (fromEnd: end) with the byte `avoid`.
Node Avoiding(const Node& n, bool fromEnd, unsigned char avoid) {
  switch (n.kind) {
    case Node::Bytes: {
      Node b = n;
      b.set.reset(avoid);
      return b;
    }
    case Node::Concat: {
      // The edge byte comes from the k-th child from that end when every child before it
      // matched empty.
      std::vector<Node> options;
      const std::size_t count = n.children.size();
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t edge = fromEnd ? count - 1 - k : k;
        std::vector<Node> items;
        for (std::size_t j = 0; j < count; ++j) {
          const bool before = fromEnd ? j > edge : j < edge;
          items.push_back(before        ? EmptyPart(n.children[j])
                          : j == edge   ? Avoiding(n.children[j], fromEnd, avoid)
                                        : n.children[j]);
        }
        options.push_back(Sequence(std::move(items)));
        if (!Nullable(n.children[edge])) break;
      }
      return Either(std::move(options));
    }
    case Node::Alt: {
      std::vector<Node> options;
      for (const Node& c : n.children) options.push_back(Avoiding(c, fromEnd, avoid));
      return Either(std::move(options));
    }
    case Node::Repeat: {
      if (Nullable(n.children[0])) Refuse("a repeat of what may be empty next to an anchor");
      // x{m,n}: its edge repeat holds the edge byte, the others stay as they were.
      Node edge = Avoiding(n.children[0], fromEnd, avoid);
      Node rest = Node::Of(Node::Concat);
      if (n.max != 1) {
        rest = n;
        rest.min = n.min > 0 ? n.min - 1 : 0;
        rest.max = n.max < 0 ? -1 : n.max - 1;
      }
      std::vector<Node> items;
      items.push_back(fromEnd ? std::move(rest) : std::move(edge));
      items.push_back(fromEnd ? std::move(edge) : std::move(rest));
      return Sequence(std::move(items));
    }
    default:
      return Nothing();  // an assertion holds no byte
  }
}

}  // namespace

Node AnchoredBranch(Node branch, Widening& widening) {
  std::vector<Node> items = Items(std::move(branch));
  DropSpareEnds(items);
  const bool leading = !items.empty() && items.front().kind == Node::LineStart;
  const bool trailing = items.size() > (leading ? 1u : 0u) && items.back().kind == Node::LineEnd;
  Node body = Node::Of(Node::Concat);
  for (std::size_t k = leading ? 1 : 0; k < items.size() - (trailing ? 1 : 0); ++k)
    body.children.push_back(std::move(items[k]));
  if (Holds(body, IsLineAnchor)) {
    widening.Widen("\"^\" or \"$\" inside the pattern");
    Drop(body, IsLineAnchor);
  }

  // A run of one byte set after "^" (before "$") that crosses a line separator may begin again
  // after its last one (end at its first one), which is a line edge too as long as what follows
  // cannot begin with LF (what comes before cannot end with CR): "^\s*X" matches wherever
  // "^[\t\v ]*X" does, and the run without separators needs no rewrite below.
  auto trimRun = [&body](bool fromEnd) {
    std::vector<Node>& items = body.children;
    if (items.size() < 2) return;
    Node& run = fromEnd ? items.back() : items.front();
    if (run.kind != Node::Repeat || run.min != 0 || run.children[0].kind != Node::Bytes) return;
    Node rest = Node::Of(Node::Concat);
    rest.children.assign(items.begin() + (fromEnd ? 0 : 1), items.end() - (fromEnd ? 1 : 0));
    if (Nullable(rest) || Edge(rest, fromEnd).test(fromEnd ? '\r' : '\n')) return;
    run.children[0].set &= ~LineSeparators();
    if (!run.children[0].set.none()) return;
    if (fromEnd)
      items.pop_back();
    else
      items.erase(items.begin());
  };
  if (leading) trimRun(false);
  if (trailing) trimRun(true);

  auto edge = [](Node::Kind assertion, const ByteSet& separators) {
    Node n = Node::Of(Node::Alt);
    n.children.push_back(Node::Of(assertion));
    n.children.push_back(Node::OfBytes(separators));
    return n;
  };
  // Where an anchor cannot be made exact, it is dropped.
  const auto avoiding = [&widening](const Node& n, bool fromEnd, unsigned char avoid, Node& out) {
    try {
      out = Avoiding(n, fromEnd, avoid);
      return true;
    } catch (const Refused& refused) {
      widening.Widen(refused.why);
      return false;
    }
  };
  Node beforeLf, afterCr;
  if (trailing && Nullable(body)) {
    widening.Widen("\"$\" after what may be empty");
  } else if (trailing && !Edge(body, true).test('\r')) {
    body = Sequence({std::move(body), edge(Node::BufferEnd, LineSeparators())});
  } else if (trailing && avoiding(body, true, '\r', beforeLf)) {
    std::vector<Node> options;
    options.push_back(Sequence({std::move(body), edge(Node::BufferEnd, BytesOf({'\r', '\f'}))}));
    options.push_back(Sequence({std::move(beforeLf), Node::OfBytes(BytesOf({'\n'}))}));
    body = Either(std::move(options));
  }
  if (leading && Nullable(body)) {
    widening.Widen("\"^\" before what may be empty");
  } else if (leading && !Edge(body, false).test('\n')) {
    body = Sequence({edge(Node::BufferStart, LineSeparators()), std::move(body)});
  } else if (leading && avoiding(body, false, '\n', afterCr)) {
    std::vector<Node> options;
    options.push_back(Sequence({edge(Node::BufferStart, BytesOf({'\n', '\f'})), std::move(body)}));
    options.push_back(Sequence({Node::OfBytes(BytesOf({'\r'})), std::move(afterCr)}));
    body = Either(std::move(options));
  }
  return body;
}

}  // namespace pattern
