/*
 * Builds, inspects and rewrites the tree a pattern is parsed into, before it is printed for
 * Hyperscan. Questions about a node are answered by recursion over its children, and the
 * assembling functions keep the tree small by flattening nested sequences and unwrapping single
 * children. Two special nodes must not be confused: a Concat without children matches the empty
 * stretch, while a Bytes node with an empty set matches nothing at all.
 */
#include "search/match/pattern/PatternTree.h"

namespace pattern {

// Unwinds the whole analysis: AnalyzePattern catches this and stores the reason as the refusal of
// both the exact and the widened translation.
void Refuse(std::string why) { throw Refused{std::move(why)}; }

// Defined by exclusion, so a kind added to Node counts as an assertion until it is listed here.
bool IsAssertion(const Node& n) {
  return n.kind != Node::Bytes && n.kind != Node::Concat && n.kind != Node::Alt &&
         n.kind != Node::Repeat;
}

bool IsLineAnchor(const Node& n) { return n.kind == Node::LineStart || n.kind == Node::LineEnd; }

bool IsWordEdge(const Node& n) { return n.kind == Node::WordStart || n.kind == Node::WordEnd; }

bool Nullable(const Node& n) {
  switch (n.kind) {
    case Node::Bytes:
      return false;
    case Node::Concat:
      for (const Node& c : n.children)
        if (!Nullable(c)) return false;
      return true;
    case Node::Alt:
      for (const Node& c : n.children)
        if (Nullable(c)) return true;
      return false;
    case Node::Repeat:
      return n.min == 0 || Nullable(n.children[0]);
    default:
      // Assertions consume no bytes.
      return true;
  }
}

ByteSet Edge(const Node& n, bool fromEnd) {
  switch (n.kind) {
    case Node::Bytes:
      return n.set;
    case Node::Concat: {
      ByteSet s;
      const std::size_t count = n.children.size();
      for (std::size_t k = 0; k < count; ++k) {
        const Node& c = n.children[fromEnd ? count - 1 - k : k];
        s |= Edge(c, fromEnd);
        // Later items can supply the edge byte only while everything before them may be empty:
        // a?bc gives {a, b} from the front and {c} from the end.
        if (!Nullable(c)) break;
      }
      return s;
    }
    case Node::Alt: {
      ByteSet s;
      for (const Node& c : n.children) s |= Edge(c, fromEnd);
      return s;
    }
    case Node::Repeat:
      return Edge(n.children[0], fromEnd);
    default:
      return ByteSet();
  }
}

bool Holds(const Node& n, bool (*test)(const Node&)) {
  if (test(n)) return true;
  for (const Node& c : n.children)
    if (Holds(c, test)) return true;
  return false;
}

void Drop(Node& n, bool (*test)(const Node&)) {
  if (test(n)) {
    // An empty Concat holds everywhere, so the neighbours in a sequence still match and a branch
    // of an Alt stays as an empty one.
    n = Node::Of(Node::Concat);
    return;
  }
  for (Node& c : n.children) Drop(c, test);
}

double WrittenOutSize(const Node& n) {
  if (n.kind == Node::Bytes) return 1;
  double size = 0;
  for (const Node& c : n.children) size += WrittenOutSize(c);
  // a{2,5} counts as 5 and a{2,} as 3. Nested counts multiply, which a double takes without
  // integer overflow.
  if (n.kind == Node::Repeat) size *= n.max < 0 ? n.min + 1 : n.max;
  return size;
}

ByteSet LineSeparators() { return BytesOf({'\n', '\r', '\f'}); }

ByteSet AsciiWordBytes() {
  ByteSet s;
  for (int b = 1; b < 256; ++b)
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_')
      s.set(b);
  return s;
}

ByteSet BytesOf(std::initializer_list<unsigned char> bytes) {
  ByteSet s;
  for (unsigned char b : bytes) s.set(b);
  return s;
}

Node AnyBytes() {
  ByteSet all;
  all.set();
  all.reset(0);  // content never holds a zero byte
  Node r = Node::Of(Node::Repeat);
  r.min = 0;
  r.max = -1;
  r.children.push_back(Node::OfBytes(all));
  return r;
}

void Append(Node& cat, Node item) {
  if (item.kind == Node::Concat) {
    for (Node& c : item.children) cat.children.push_back(std::move(c));
  } else {
    cat.children.push_back(std::move(item));
  }
}

Node Nothing() { return Node::OfBytes(ByteSet()); }

bool IsNothing(const Node& n) { return n.kind == Node::Bytes && n.set.none(); }

Node Sequence(std::vector<Node> items) {
  Node cat = Node::Of(Node::Concat);
  for (Node& item : items) {
    // One item that can't match makes the whole sequence impossible.
    if (IsNothing(item)) return Nothing();
    Append(cat, std::move(item));
  }
  if (cat.children.size() == 1) return std::move(cat.children[0]);
  return cat;
}

Node Either(std::vector<Node> options) {
  Node alt = Node::Of(Node::Alt);
  for (Node& option : options)
    if (!IsNothing(option)) alt.children.push_back(std::move(option));
  if (alt.children.empty()) return Nothing();
  if (alt.children.size() == 1) return std::move(alt.children[0]);
  return alt;
}

std::vector<Node> Items(Node n) {
  if (n.kind == Node::Concat) return std::move(n.children);
  std::vector<Node> items;
  items.push_back(std::move(n));
  return items;
}

// Whether a match exists doesn't depend on optional ends: a*bc? shrinks to b. Ends holding an
// assertion stay, and so does the last item left, even if nullable.
void DropSpareEnds(std::vector<Node>& items) {
  auto spare = [](const Node& n) { return Nullable(n) && !Holds(n, IsAssertion); };
  while (items.size() > 1 && spare(items.back())) items.pop_back();
  while (items.size() > 1 && spare(items.front())) items.erase(items.begin());
}

}  // namespace pattern
