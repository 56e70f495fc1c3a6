#include "search/match/pattern/PatternSyntax.h"

#include <bitset>
#include <boost/regex.hpp>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

using ByteSet = std::bitset<256>;

struct Refused {
  std::string why;
};
[[noreturn]] void Refuse(std::string why) { throw Refused{std::move(why)}; }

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

// Boost's separators of lines for narrow characters: "^" and "$" meet them.
ByteSet LineSeparators() {
  ByteSet s;
  s.set('\n');
  s.set('\r');
  s.set('\f');
  return s;
}

bool Assertion(const Node& n) {
  return n.kind != Node::Bytes && n.kind != Node::Concat && n.kind != Node::Alt &&
         n.kind != Node::Repeat;
}

// Assertions count as matching the empty string and as adding no byte: both err on the safe side
// for the checks below.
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
      return true;
  }
}

// Bytes a match can begin with (fromEnd false) or end with (true).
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

// Adds item at the end of the sequence cat, its own items if it is a sequence too.
void Append(Node& cat, Node item) {
  if (item.kind == Node::Concat) {
    for (Node& c : item.children) cat.children.push_back(std::move(c));
  } else {
    cat.children.push_back(std::move(item));
  }
}

bool Holds(const Node& n, bool (*test)(const Node&)) {
  if (test(n)) return true;
  for (const Node& c : n.children)
    if (Holds(c, test)) return true;
  return false;
}

// Bytes the expression would hold with every repeat written out: what makes Hyperscan's compile
// slow or large, nested counted repeats above all.
double Size(const Node& n) {
  if (n.kind == Node::Bytes) return 1;
  double size = 0;
  for (const Node& c : n.children) size += Size(c);
  if (n.kind == Node::Repeat) size *= n.max < 0 ? n.min + 1 : n.max;
  return size;
}

bool WordEdge(const Node& n) { return n.kind == Node::WordStart || n.kind == Node::WordEnd; }

bool LineAnchor(const Node& n) { return n.kind == Node::LineStart || n.kind == Node::LineEnd; }

// The bytes one atom of the pattern stands for, as Boost matches them one at a time. Zero is left
// out: content never holds it.
ByteSet AsciiWordBytes() {
  ByteSet s;
  for (int b = 1; b < 256; ++b)
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_')
      s.set(b);
  return s;
}

class BoostBytes {
 public:
  ByteSet Of(const std::string& atom, bool icase) {
    auto key = std::make_pair(atom, icase);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    ByteSet set;
    try {
      const boost::regex e((icase ? "(?i)" : "") + atom);
      char c;
      for (int b = 1; b < 256; ++b) {
        c = char(b);
        if (boost::regex_match(&c, &c + 1, e)) set.set(b);
      }
    } catch (const std::exception&) {
      Refuse("Boost does not take " + atom + " alone");
    }
    if (set.none()) Refuse("an atom that matches no byte: " + atom);
    cache_.emplace(key, set);
    return set;
  }

 private:
  std::map<std::pair<std::string, bool>, ByteSet> cache_;
};

// Any stretch of content, the empty one included: what a relaxed construct stands for.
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

class Parser {
 public:
  // relaxed: what cannot be translated exactly is widened instead of refused (see
  // TranslatePrefilter).
  Parser(const std::string& e, BoostBytes& bytes, bool relaxed)
      : e_(e), bytes_(bytes), relaxed_(relaxed) {}

  Node Parse() {
    bool icase = false;
    Node n = ParseAlt(icase);
    if (i_ != e_.size()) Refuse("an unbalanced \")\"");
    return n;
  }

 private:
  bool At(char c) const { return At(c, i_); }
  bool At(char c, std::size_t at) const { return at < e_.size() && e_[at] == c; }
  bool Quantifier() const {
    if (i_ >= e_.size()) return false;
    const char c = e_[i_];
    return c == '*' || c == '+' || c == '?' || c == '{';
  }

  // (?i) holds to the end of its group, across later alternatives too (as Boost has it).
  Node ParseAlt(bool& icase) {
    Node alt = Node::Of(Node::Alt);
    alt.children.push_back(ParseConcat(icase));
    while (At('|')) {
      ++i_;
      alt.children.push_back(ParseConcat(icase));
    }
    if (alt.children.size() == 1) return std::move(alt.children[0]);
    return alt;
  }

  Node ParseConcat(bool& icase) {
    Node cat = Node::Of(Node::Concat);
    while (i_ < e_.size() && e_[i_] != '|' && e_[i_] != ')') {
      Node atom;
      if (!ParseAtom(icase, atom)) {
        if (Quantifier()) Refuse("a repeat after a mode switch");
        continue;
      }
      if (Quantifier()) atom = ParseRepeat(std::move(atom));
      Append(cat, std::move(atom));
    }
    if (cat.children.size() == 1) return std::move(cat.children[0]);
    return cat;
  }

  Node ParseRepeat(Node atom) {
    if (Assertion(atom)) Refuse("a repeated assertion");
    int min = 0, max = -1;
    const char q = e_[i_++];
    if (q == '+') {
      min = 1;
    } else if (q == '?') {
      max = 1;
    } else if (q == '{') {
      min = max = Number();
      if (At(',')) {
        ++i_;
        max = At('}') ? -1 : Number();
      }
      if (!At('}')) Refuse("a brace that is not a counted repeat");
      ++i_;
      if (max >= 0 && max < min) Refuse("a counted repeat out of order");
    }
    if (At('+')) {
      if (!relaxed_) Refuse("a possessive repeat");
      ++i_;  // gives up fewer matches than the greedy repeat: widened to it
    } else if (At('?')) {
      ++i_;  // lazy: the same language
    }
    if (Quantifier()) Refuse("a repeat of a repeat");
    if (max == 0) return Node::Of(Node::Concat);
    Node r = Node::Of(Node::Repeat);
    r.min = min;
    r.max = max;
    r.children.push_back(std::move(atom));
    return r;
  }

  int Number() {
    const std::size_t from = i_;
    long value = 0;
    while (i_ < e_.size() && std::isdigit(static_cast<unsigned char>(e_[i_]))) {
      value = value * 10 + (e_[i_] - '0');
      if (value > 1000) Refuse("a counted repeat above 1000");
      ++i_;
    }
    if (i_ == from) Refuse("a brace that is not a counted repeat");
    return int(value);
  }

  // False for a mode switch, which is no atom.
  bool ParseAtom(bool& icase, Node& out) {
    const char c = e_[i_];
    switch (c) {
      case '(':
        return ParseGroup(icase, out);
      case '.':
        ++i_;
        out = Node::OfBytes(bytes_.Of(".", icase));
        return true;
      case '[': {
        const std::size_t n = BracketLength();
        out = Node::OfBytes(bytes_.Of(e_.substr(i_, n), icase));
        i_ += n;
        return true;
      }
      case '\\':
        out = ParseEscape(icase);
        return true;
      case '^':
        ++i_;
        out = Node::Of(Node::LineStart);
        return true;
      case '$':
        ++i_;
        out = Node::Of(Node::LineEnd);
        return true;
      case '*':
      case '+':
      case '?':
      case '{':
        Refuse("a repeat of nothing");
      case ']':
      case '}':
        Refuse(std::string("a lone \"") + c + "\"");
      default: {
        ++i_;
        const ByteSet set = bytes_.Of(std::string(1, c), icase);
        if (!icase && !(set.count() == 1 && set.test(static_cast<unsigned char>(c))))
          Refuse(std::string("a byte that is not itself: ") + c);
        out = Node::OfBytes(set);
        return true;
      }
    }
  }

  bool ParseGroup(bool& icase, Node& out) {
    ++i_;  // "("
    bool inner = icase;
    if (At('?')) {
      bool caseless = icase;
      const std::size_t flags = ModeFlags(caseless);
      if (e_.compare(i_, 2, "?:") == 0) {
        i_ += 2;
      } else if (flags > 0 && At(')', i_ + flags)) {
        icase = caseless;
        i_ += flags + 1;
        return false;
      } else if (flags > 0 && At(':', i_ + flags)) {
        inner = caseless;
        i_ += flags + 1;
      } else if (relaxed_ && RelaxedGroup(icase, out)) {
        return true;
      } else {
        Refuse("a (? construct other than (?:, (?i), (?-i), (?s) and (?m)");
      }
    } else if (At('*')) {
      Refuse("a (* verb");
    }
    out = ParseAlt(inner);
    if (!At(')')) Refuse("an unclosed group");
    ++i_;
    return true;
  }

  // The length of the mode letters at i_ (the "?" included) that the translation takes: "i" on
  // or off, and "s" and "m" on, which Boost's default flags already give ("." meets every byte,
  // "^" and "$" every line edge). 0 for anything else. caseless is set as the letters say.
  std::size_t ModeFlags(bool& caseless) const {
    std::size_t j = i_ + 1;
    bool off = false;
    for (; j < e_.size() && e_[j] != ')' && e_[j] != ':'; ++j) {
      const char c = e_[j];
      if (c == '-' && !off) {
        off = true;
      } else if (c == 'i') {
        caseless = !off;
      } else if ((c != 's' && c != 'm') || off) {
        return 0;
      }
    }
    return j > i_ + 1 && j < e_.size() ? j - i_ : 0;
  }

  // Widened groups, i_ at the "?": a look-around holds wherever it may (it is dropped, its body
  // read and left out), an atomic group matches what the plain group matches, a named group is
  // a group. False for what is not one of these.
  bool RelaxedGroup(bool icase, Node& out) {
    const std::string rest = e_.substr(i_, 3);
    std::size_t skip = 0;
    bool drop = false;
    if (rest.compare(0, 2, "?=") == 0 || rest.compare(0, 2, "?!") == 0) {
      skip = 2;
      drop = true;
    } else if (rest == "?<=" || rest == "?<!") {
      skip = 3;
      drop = true;
    } else if (rest.compare(0, 2, "?>") == 0) {
      skip = 2;
    } else if (rest.compare(0, 2, "?<") == 0 || rest.compare(0, 2, "?'") == 0) {
      const char close = rest[1] == '\'' ? '\'' : '>';
      const std::size_t end = e_.find(close, i_ + 2);
      if (end == std::string::npos) return false;
      skip = end + 1 - i_;
    } else {
      return false;
    }
    i_ += skip;
    bool inner = icase;
    Node body = ParseAlt(inner);
    if (!At(')')) Refuse("an unclosed group");
    ++i_;
    out = drop ? Node::Of(Node::Concat) : std::move(body);
    return true;
  }

  // The length of the bracket list at i_: only plain members, ranges, [:name:] classes, bytes by
  // their code (\xhh) and escapes of punctuation or of single-byte classes. Its meaning is then
  // asked of Boost.
  std::size_t BracketLength() const {
    std::size_t j = i_ + 1;
    if (j < e_.size() && e_[j] == '^') ++j;
    if (j < e_.size() && e_[j] == ']') ++j;
    while (j < e_.size()) {
      const char c = e_[j];
      if (c == ']') return j + 1 - i_;
      if (c == '[') {
        if (j + 1 >= e_.size() || e_[j + 1] != ':') Refuse("a bracket list with \"[\" in it");
        std::size_t k = j + 2;
        while (k < e_.size() && std::islower(static_cast<unsigned char>(e_[k]))) ++k;
        if (k + 1 >= e_.size() || e_[k] != ':' || e_[k + 1] != ']')
          Refuse("a bracket list with \"[\" in it");
        j = k + 2;
      } else if (c == '\\') {
        if (j + 1 >= e_.size()) Refuse("an unclosed bracket list");
        const char d = e_[j + 1];
        if (d == 'x' && j + 3 < e_.size() && std::isxdigit(static_cast<unsigned char>(e_[j + 2])) &&
            std::isxdigit(static_cast<unsigned char>(e_[j + 3]))) {
          j += 4;  // a byte by its code: "[^\x00-\x7f]"
          continue;
        }
        if (!Punctuation(d) && !SingleByteEscape(d))
          Refuse(std::string("the escape \\") + d + " in a bracket list");
        j += 2;
      } else {
        ++j;
      }
    }
    Refuse("an unclosed bracket list");
  }

  // Escapes of a letter that stand for one byte of a class or one character.
  static bool SingleByteEscape(char c) {
    return c != '\0' && std::strchr("dDwWsShHnrtfvae", c) != nullptr;
  }

  static bool Punctuation(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !std::isalnum(u);
  }

  Node ParseEscape(bool icase) {
    if (i_ + 1 >= e_.size()) Refuse("a trailing backslash");
    const char d = e_[i_ + 1];
    const std::string two = e_.substr(i_, 2);
    i_ += 2;
    if (SingleByteEscape(d)) return Node::OfBytes(bytes_.Of(two, icase));
    switch (d) {
      case 'b':
        if (!AsciiWords()) {
          if (relaxed_) return Node::Of(Node::Concat);
          Refuse("\\b where Boost's word bytes are not [0-9A-Za-z_]");
        }
        return Node::Of(Node::WordBoundary);
      case 'B':
        if (relaxed_) return Node::Of(Node::Concat);  // an assertion dropped holds everywhere
        // Boost's \B also fails at both ends of the content, Hyperscan's does not.
        Refuse("\\B");
      case 'A':
        return Node::Of(Node::BufferStart);
      case 'z':
        return Node::Of(Node::BufferEnd);
      case 'x':
        if (i_ + 2 <= e_.size() && std::isxdigit(static_cast<unsigned char>(e_[i_])) &&
            std::isxdigit(static_cast<unsigned char>(e_[i_ + 1]))) {
          const std::string four = two + e_.substr(i_, 2);
          i_ += 2;
          return Node::OfBytes(bytes_.Of(four, icase));
        }
        Refuse("\\x other than two hex digits");
      case '<':
      case '>':
        if (!AsciiWords()) {
          if (relaxed_) return Node::Of(Node::Concat);
          Refuse(std::string("\\") + d + " where Boost's word bytes are not [0-9A-Za-z_]");
        }
        return Node::Of(d == '<' ? Node::WordStart : Node::WordEnd);
      case '`':
      case '\'':
        if (relaxed_) return Node::Of(Node::Concat);
        Refuse(std::string("the assertion \\") + d);
      default:
        if (Punctuation(d)) return Node::OfBytes(bytes_.Of(two, icase));
        if (relaxed_ && (d == 'Z' || d == 'G')) return Node::Of(Node::Concat);
        // A back-reference repeats what its group matched: some stretch of content.
        if (relaxed_ && d >= '1' && d <= '9') {
          while (i_ < e_.size() && std::isdigit(static_cast<unsigned char>(e_[i_]))) ++i_;
          return AnyBytes();
        }
        Refuse(std::string("the escape \\") + d);
    }
  }

  // Hyperscan's \b knows these word bytes only.
  bool AsciiWords() { return bytes_.Of("\\w", false) == AsciiWordBytes(); }

  const std::string& e_;
  BoostBytes& bytes_;
  const bool relaxed_;
  std::size_t i_ = 0;
};

// Boost's \< holds before a word byte that follows none (or the content's start), \> after a word
// byte that no word byte follows: where what comes after \< (before \>) in its sequence cannot be
// empty and must begin (end) with a word byte, each is the same as \b.
void WordEdges(Node& n, bool relaxed) {
  for (Node& c : n.children) WordEdges(c, relaxed);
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
    if (Nullable(side) || (Edge(side, !start) & ~words).any()) {
      if (relaxed) {
        edge = Node::Of(Node::Concat);
        continue;
      }
      Refuse(start ? "\\< before what may not begin with a word byte"
                   : "\\> after what may not end with a word byte");
    }
    edge = Node::Of(Node::WordBoundary);
  }
}

// Replaces every node that passes test by the empty string: an assertion dropped holds everywhere.
void Drop(Node& n, bool (*test)(const Node&)) {
  if (test(n)) {
    n = Node::Of(Node::Concat);
    return;
  }
  for (Node& c : n.children) Drop(c, test);
}

void Branches(Node& n, std::vector<Node>& out) {
  if (n.kind == Node::Alt) {
    for (Node& c : n.children) Branches(c, out);
  } else {
    out.push_back(std::move(n));
  }
}

// What no content matches: what is left of a sequence that a restriction rules out.
Node Nothing() { return Node::OfBytes(ByteSet()); }
bool IsNothing(const Node& n) { return n.kind == Node::Bytes && n.set.none(); }

// The items in turn, nested sequences spliced in; Nothing if any item is.
Node Sequence(std::vector<Node> items) {
  Node cat = Node::Of(Node::Concat);
  for (Node& item : items) {
    if (IsNothing(item)) return Nothing();
    Append(cat, std::move(item));
  }
  if (cat.children.size() == 1) return std::move(cat.children[0]);
  return cat;
}

// One of the options that are not Nothing; Nothing if none is left.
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

// Whether a match exists does not depend on what may match empty at either end of a branch, as
// long as no anchor or assertion hangs on it: "[0-9]{12}x*" matches where "[0-9]{12}" does.
void DropSpareEnds(std::vector<Node>& items) {
  auto spare = [](const Node& n) { return Nullable(n) && !Holds(n, Assertion); };
  while (items.size() > 1 && spare(items.back())) items.pop_back();
  while (items.size() > 1 && spare(items.front())) items.erase(items.begin());
}

// "(^|[^a-z])foo" is "^foo|[^a-z]foo": a group at either end of a branch that holds "^" or "$" is
// written out into one branch per alternative, which brings the anchor to the branch's edge.
void SplitEdgeGroups(Node branch, std::vector<Node>& out, int& budget) {
  std::vector<Node> items = Items(std::move(branch));
  DropSpareEnds(items);
  for (const bool back : {false, true}) {
    if (items.empty()) break;
    const std::size_t at = back ? items.size() - 1 : 0;
    const Node& edge = items[at];
    if (edge.kind != Node::Alt || !Holds(edge, LineAnchor) || budget < int(edge.children.size()))
      continue;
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

ByteSet BytesOf(std::initializer_list<unsigned char> bytes) {
  ByteSet s;
  for (unsigned char b : bytes) s.set(b);
  return s;
}

// A branch of the whole pattern, with Boost's "^" at its start and "$" at its end made into bytes
// consumed: "^" is the buffer's start or a separator before the rest, "$" the buffer's end or a
// separator after. Boost's one exception, no line edge between CR and LF, is written out where
// it can arise: after CR, "^" holds only before what does not begin with LF; before LF, "$" only
// after what does not end with CR.
Node AnchoredBranch(Node branch, bool relaxed) {
  std::vector<Node> items = Items(std::move(branch));
  DropSpareEnds(items);
  const bool leading = !items.empty() && items.front().kind == Node::LineStart;
  const bool trailing = items.size() > (leading ? 1u : 0u) && items.back().kind == Node::LineEnd;
  Node body = Node::Of(Node::Concat);
  for (std::size_t k = leading ? 1 : 0; k < items.size() - (trailing ? 1 : 0); ++k)
    body.children.push_back(std::move(items[k]));
  if (Holds(body, LineAnchor)) {
    if (!relaxed) Refuse("\"^\" or \"$\" inside the pattern");
    Drop(body, LineAnchor);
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
  // Where an anchor cannot be made exact, a relaxed translation drops it.
  const auto avoiding = [relaxed](const Node& n, bool fromEnd, unsigned char avoid, Node& out) {
    try {
      out = Avoiding(n, fromEnd, avoid);
      return true;
    } catch (const Refused&) {
      if (!relaxed) throw;
      return false;
    }
  };
  Node beforeLf, afterCr;
  if (trailing && Nullable(body)) {
    if (!relaxed) Refuse("\"$\" after what may be empty");
  } else if (trailing && !Edge(body, true).test('\r')) {
    body = Sequence({std::move(body), edge(Node::BufferEnd, LineSeparators())});
  } else if (trailing && avoiding(body, true, '\r', beforeLf)) {
    std::vector<Node> options;
    options.push_back(Sequence({std::move(body), edge(Node::BufferEnd, BytesOf({'\r', '\f'}))}));
    options.push_back(Sequence({std::move(beforeLf), Node::OfBytes(BytesOf({'\n'}))}));
    body = Either(std::move(options));
  }
  if (leading && Nullable(body)) {
    if (!relaxed) Refuse("\"^\" before what may be empty");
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

std::string Hex(int b) {
  char s[8];
  std::snprintf(s, sizeof s, "\\x%02x", b);
  return s;
}

std::string Print(const Node& n);

std::string PrintAtom(const Node& n) {
  return n.kind == Node::Alt ? "(?:" + Print(n) + ")" : Print(n);
}

std::string Print(const Node& n) {
  switch (n.kind) {
    case Node::Bytes: {
      if (n.set.count() == 1) {
        for (int b = 0; b < 256; ++b)
          if (n.set.test(b)) return Hex(b);
      }
      std::string s = "[";
      for (int b = 0; b < 256;) {
        if (!n.set.test(b)) {
          ++b;
          continue;
        }
        int last = b;
        while (last + 1 < 256 && n.set.test(last + 1)) ++last;
        s += Hex(b);
        if (last > b) s += "-" + Hex(last);
        b = last + 1;
      }
      return s + "]";
    }
    case Node::Concat: {
      if (n.children.empty()) return "(?:)";
      std::string s;
      for (const Node& c : n.children) s += PrintAtom(c);
      return s;
    }
    case Node::Alt: {
      std::string s = Print(n.children[0]);
      for (std::size_t k = 1; k < n.children.size(); ++k) s += "|" + Print(n.children[k]);
      return s;
    }
    case Node::Repeat: {
      std::string s = "(?:" + Print(n.children[0]) + ")";
      if (n.min == 0 && n.max < 0) return s + "*";
      if (n.min == 1 && n.max < 0) return s + "+";
      if (n.min == 0 && n.max == 1) return s + "?";
      s += "{" + std::to_string(n.min);
      if (n.max != n.min) s += "," + (n.max < 0 ? std::string() : std::to_string(n.max));
      return s + "}";
    }
    case Node::BufferStart:
      return "\\A";
    case Node::BufferEnd:
      return "\\z";
    case Node::WordBoundary:
      return "\\b";
    default:
      Refuse("an assertion where it cannot be placed");
  }
}

}  // namespace

namespace {

PatternTranslation Translate(const std::string& pattern, bool relaxed) {
  PatternTranslation t;
  try {
    const std::string expression = "(" + pattern + ")";
    BoostBytes bytes;
    Node root = Parser(expression, bytes, relaxed).Parse();
    std::vector<Node> parsed, branches;
    Branches(root, parsed);
    int budget = 64;
    for (Node& b : parsed) SplitEdgeGroups(std::move(b), branches, budget);
    Node whole = Node::Of(Node::Alt);
    for (Node& b : branches) whole.children.push_back(AnchoredBranch(std::move(b), relaxed));
    // Boost's search misses some matches of \< under (?i) (it looks for the next byte in one
    // case only): no word edges in a pattern that changes case anywhere.
    if (pattern.find("(?i") != std::string::npos && Holds(whole, WordEdge)) {
      if (!relaxed) Refuse("\\< or \\> with (?i)");
      Drop(whole, WordEdge);
    }
    WordEdges(whole, relaxed);
    if (Size(whole) > 20000) Refuse("too large once its repeats are written out");
    t.matchesEmpty = Nullable(whole);
    t.alwaysMatches = t.matchesEmpty && !Holds(whole, Assertion);
    t.expression = Print(whole.children.size() == 1 ? whole.children[0] : whole);
    t.translated = true;
  } catch (const Refused& refused) {
    t.refusal = refused.why;
  }
  return t;
}

}  // namespace

PatternTranslation TranslatePattern(const std::string& pattern) { return Translate(pattern, false); }

PatternTranslation TranslatePrefilter(const std::string& pattern) { return Translate(pattern, true); }
