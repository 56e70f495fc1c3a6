#include "search/match/pattern/PatternParser.h"

#include <boost/regex.hpp>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

namespace pattern {
namespace {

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

class Parser {
 public:
  Parser(const std::string& e, Widening& widening) : e_(e), widening_(widening) {}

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
    if (IsAssertion(atom)) Refuse("a repeated assertion");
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
      if (min > kLargestCount || max > kLargestCount) {
        // Widened to what takes at least as many: x{0,5000} to x*, x{2000} to x{1000,}.
        widening_.Widen("a counted repeat above " + std::to_string(kLargestCount));
        min = std::min(min, kLargestCount);
        max = -1;
      }
    }
    if (At('+')) {
      widening_.Widen("a possessive repeat");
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
      value = std::min(value * 10 + (e_[i_] - '0'), long(kLargestCount) + 1);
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
      } else if (WidenedGroup(icase, out)) {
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
  bool WidenedGroup(bool icase, Node& out) {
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
    widening_.Widen(drop ? "a look-around" : skip == 2 ? "an atomic group" : "a named group");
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
        if (!AsciiWords()) return Widened("\\b where Boost's word bytes are not [0-9A-Za-z_]");
        return Node::Of(Node::WordBoundary);
      case 'B':
        // Boost's \B also fails at both ends of the content, Hyperscan's does not.
        return Widened("\\B");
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
        if (!AsciiWords())
          return Widened(std::string("\\") + d + " where Boost's word bytes are not [0-9A-Za-z_]");
        return Node::Of(d == '<' ? Node::WordStart : Node::WordEnd);
      case '`':
      case '\'':
        return Widened(std::string("the assertion \\") + d);
      default:
        if (Punctuation(d)) return Node::OfBytes(bytes_.Of(two, icase));
        if (d == 'Z' || d == 'G') return Widened(std::string("the assertion \\") + d);
        // A back-reference repeats what its group matched: some stretch of content.
        if (d >= '1' && d <= '9') {
          while (i_ < e_.size() && std::isdigit(static_cast<unsigned char>(e_[i_]))) ++i_;
          widening_.Widen("a back-reference");
          return AnyBytes();
        }
        Refuse(std::string("the escape \\") + d);
    }
  }

  // Hyperscan's \b knows these word bytes only.
  bool AsciiWords() { return bytes_.Of("\\w", false) == AsciiWordBytes(); }

  // An assertion Hyperscan lacks, dropped: it holds everywhere.
  Node Widened(std::string why) {
    widening_.Widen(std::move(why));
    return Node::Of(Node::Concat);
  }

  const std::string& e_;
  Widening& widening_;
  BoostBytes bytes_;
  std::size_t i_ = 0;
};

}  // namespace

Node Parse(const std::string& expression, Widening& widening) {
  return Parser(expression, widening).Parse();
}

}  // namespace pattern
