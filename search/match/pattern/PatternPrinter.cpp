/*
 * Turns the tree into text by recursion, with Print and PrintAtom calling each other so that
 * parentheses appear only where precedence needs them.
 */
#include "search/match/pattern/PatternPrinter.h"

#include <cstdio>

namespace pattern {

namespace {

std::string Hex(int b) {
  char s[8];
  std::snprintf(s, sizeof s, "\\x%02x", b);
  return s;
}

std::string PrintAtom(const Node& n);

}  // namespace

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
        // Neighbouring bytes are joined into one range: the digits and "_" come out as
        // [\x30-\x39\x5f].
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
      // Left bare, as "|" binds loosest: PrintAtom or the repeat's group must enclose it.
      std::string s = Print(n.children[0]);
      for (std::size_t k = 1; k < n.children.size(); ++k) s += "|" + Print(n.children[k]);
      return s;
    }
    case Node::Repeat: {
      // Without the group, a repeat of "ab" would repeat only the "b".
      std::string s = "(?:" + Print(n.children[0]) + ")";
      if (n.min == 0 && n.max < 0) return s + "*";
      if (n.min == 1 && n.max < 0) return s + "+";
      if (n.min == 0 && n.max == 1) return s + "?";
      s += "{" + std::to_string(n.min);
      // Equal bounds give {3}, no upper bound {3,}, and 3 to 5 {3,5}.
      if (n.max != n.min) s += "," + (n.max < 0 ? std::string() : std::to_string(n.max));
      return s + "}";
    }
    case Node::BufferStart:
      return "\\A";
    case Node::BufferEnd:
      return "\\z";
    case Node::WordBoundary:
      return "\\b";
    // Word starts and ends and line anchors must be rewritten before printing; one still in the
    // tree ends here.
    default:
      Refuse("an assertion where it cannot be placed");
  }
}


namespace {

std::string PrintAtom(const Node& n) {
  return n.kind == Node::Alt ? "(?:" + Print(n) + ")" : Print(n);
}

}  // namespace

}  // namespace pattern
