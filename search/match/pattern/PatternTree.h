#pragma once
// The tree a pattern is parsed into (PatternParser), which the rewrites reshape (EdgeGroupSplit,
// LineAnchorRewrite, WordEdgeRewrite), the printer writes out for Hyperscan (PatternPrinter) and
// from which the required literals are read (RequiredLiteral). A leaf is a set of bytes, so what
// each atom of the pattern stands for is settled once, by the parser, and every later pass only
// looks at structure.
#include <bitset>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pattern {

using ByteSet = std::bitset<256>;

struct Node {
  enum Kind {
    Bytes,            // one byte of the set
    Concat,           // children in turn (none: the empty string)
    Alt,              // one of the children
    Repeat,           // children[0], min to max times (max < 0: no bound)
    BufferStart,      // \A
    BufferEnd,        // \z
    WordBoundary,     // \b
    WordStart,        // \< : translated only before what begins with a word byte
    WordEnd,          // \> : likewise after what ends with one
    LineStart,        // ^ as Boost means it; translated only at a branch's start
    LineEnd,          // $ likewise at a branch's end
  };
  Kind kind = Concat;
  ByteSet set;
  std::vector<Node> children;
  int min = 0, max = 0;

  static Node OfBytes(const ByteSet& s) {
    Node n;
    n.kind = Bytes;
    n.set = s;
    return n;
  }
  static Node Of(Kind k) {
    Node n;
    n.kind = k;
    return n;
  }
};

// What no translation can take; the pattern stays with Boost, unfiltered.
struct Refused {
  std::string why;
};
[[noreturn]] void Refuse(std::string why);

// Where a pass cannot keep a construct's exact meaning it widens it instead (to something that
// matches wherever the construct does) and says so here: the result is then only good as a
// filter in front of Boost. The first reason is kept, for the refusal of the exact translation.
class Widening {
 public:
  void Widen(std::string why) {
    if (exact_) why_ = std::move(why);
    exact_ = false;
  }
  bool Exact() const { return exact_; }
  const std::string& Why() const { return why_; }

 private:
  bool exact_ = true;
  std::string why_;
};

// Assertions match the empty string and add no byte.
bool IsAssertion(const Node& n);
bool IsLineAnchor(const Node& n);
bool IsWordEdge(const Node& n);
// Assertions count as matching the empty string: on the safe side for every pass that asks.
bool Nullable(const Node& n);
// Bytes a match can begin with (fromEnd false) or end with (true).
ByteSet Edge(const Node& n, bool fromEnd);
// Whether n or any node beneath it passes test.
bool Holds(const Node& n, bool (*test)(const Node&));
// Replaces every node that passes test by the empty string: an assertion dropped holds everywhere.
void Drop(Node& n, bool (*test)(const Node&));
// Bytes the expression would hold with every repeat written out.
double WrittenOutSize(const Node& n);

// Boost's separators of lines for narrow characters: "^" and "$" meet them.
ByteSet LineSeparators();
// The bytes of \b's words as Hyperscan knows them; zero left out (content never holds it).
ByteSet AsciiWordBytes();
ByteSet BytesOf(std::initializer_list<unsigned char> bytes);
// Any stretch of content, the empty one included: what a widened construct stands for.
Node AnyBytes();

// Adds item at the end of the sequence cat, its own items if it is a sequence too.
void Append(Node& cat, Node item);
// What no content matches: what is left of a sequence that a restriction rules out.
Node Nothing();
bool IsNothing(const Node& n);
// The items in turn, nested sequences spliced in; Nothing if any item is.
Node Sequence(std::vector<Node> items);
// One of the options that are not Nothing; Nothing if none is left.
Node Either(std::vector<Node> options);
// The items of a sequence, or the node alone.
std::vector<Node> Items(Node n);
// Whether a match exists does not depend on what may match empty at either end of a branch, as
// long as no anchor or assertion hangs on it: "[0-9]{12}x*" matches where "[0-9]{12}" does.
void DropSpareEnds(std::vector<Node>& items);

}  // namespace pattern
