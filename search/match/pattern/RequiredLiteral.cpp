#include "search/match/pattern/RequiredLiteral.h"

#include <cctype>
#include <cstring>

namespace {

// Escapes that stand for the character itself in Perl syntax. Others, even of punctuation, may
// mean something else to Boost (\< and \> are word boundaries, \` and \' buffer ends).
bool LiteralEscape(char c) { return c != 0 && std::strchr(".*+?()[]{}|^$\\/-", c) != nullptr; }

// Length of a counted repeat {n}, {n,} or {n,m} at s[i], 0 when there is none.
std::size_t CountedRepeat(const std::string& s, std::size_t i) {
  std::size_t j = i + 1;
  const std::size_t digits = j;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j == digits) return 0;
  if (j < s.size() && s[j] == ',') {
    ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  }
  return j < s.size() && s[j] == '}' ? j + 1 - i : 0;
}

// Length of a bracket list [...] at s[i] without nested brackets or escapes, 0 otherwise.
std::size_t SimpleClass(const std::string& s, std::size_t i) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '^') ++j;
  if (j < s.size() && s[j] == ']') ++j;  // a leading "]" is a member
  for (; j < s.size(); ++j) {
    if (s[j] == ']') return j + 1 - i;
    if (s[j] == '[' || s[j] == '\\') return 0;
  }
  return 0;
}

}  // namespace

std::string RequiredLiteral(const std::string& e) {
  enum class Last { Nothing, Literal, Other, Group, Quantified };
  std::string best, run;
  Last last = Last::Nothing;
  int depth = 0;
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  // A quantifier: the atom before it may occur any number of times (perhaps none).
  auto quantify = [&](bool atLeastOnce) {
    if (last == Last::Literal) {
      if (!atLeastOnce) run.pop_back();
      endRun();
    } else if (last != Last::Other) {
      return false;  // after a group, an anchor, another quantifier or nothing
    }
    last = Last::Quantified;
    return true;
  };
  for (std::size_t i = 0; i < e.size();) {
    const char c = e[i];
    switch (c) {
      case '|':
        return "";
      case '(':
        if (i + 1 < e.size() && (e[i + 1] == '?' || e[i + 1] == '*')) return "";
        ++depth;
        endRun();
        last = Last::Nothing;
        ++i;
        break;
      case ')':
        if (--depth < 0) return "";
        endRun();
        last = Last::Group;
        ++i;
        break;
      case '*':
      case '?':
      case '+':
        if (!quantify(c == '+')) return "";
        ++i;
        if (i < e.size() && (e[i] == '?' || e[i] == '+')) ++i;  // lazy or possessive
        break;
      case '{': {
        const std::size_t n = CountedRepeat(e, i);
        if (n == 0 || !quantify(false)) return "";
        i += n;
        if (i < e.size() && (e[i] == '?' || e[i] == '+')) ++i;
        break;
      }
      case '[': {
        const std::size_t n = SimpleClass(e, i);
        if (n == 0) return "";
        endRun();
        last = Last::Other;
        i += n;
        break;
      }
      case '.':
        endRun();
        last = Last::Other;
        ++i;
        break;
      case '^':
      case '$':
        endRun();
        last = Last::Nothing;
        ++i;
        break;
      case '\\':
        if (i + 1 >= e.size() || !LiteralEscape(e[i + 1])) return "";
        run += e[i + 1];
        last = Last::Literal;
        i += 2;
        break;
      case ']':
      case '}':
        return "";
      default:
        run += c;
        last = Last::Literal;
        ++i;
        break;
    }
  }
  if (depth != 0) return "";
  endRun();
  return best;
}

namespace {

// The branches of "(" A | B | ... ")", split at the "|" outside groups, bracket lists and
// escapes; none when the expression is not one group or holds what the split cannot step over.
std::vector<std::string> TopBranches(const std::string& e) {
  if (e.size() < 2 || e.front() != '(' || e.back() != ')') return {};
  std::vector<std::string> branches;
  std::size_t start = 1;
  int depth = 0;
  for (std::size_t i = 1; i + 1 < e.size();) {
    const char c = e[i];
    if (c == '\\') {
      if (i + 1 < e.size() && (e[i + 1] == 'Q' || e[i + 1] == 'E')) return {};
      i += 2;
    } else if (c == '[') {
      const std::size_t n = SimpleClass(e, i);
      if (n == 0) return {};
      i += n;
    } else if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      if (--depth < 0) return {};  // the outer group closes early: not one group
      ++i;
    } else {
      if (c == '|' && depth == 0) {
        branches.push_back(e.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
  }
  if (depth != 0) return {};
  branches.push_back(e.substr(start, e.size() - 1 - start));
  return branches;
}

}  // namespace

LiteralSet RequiredLiterals(const std::string& expression) {
  LiteralSet set;
  std::string e = expression;
  // (?i) holds to the end of its group, every later branch included.
  if (e.compare(0, 5, "((?i)") == 0) {
    set.caseless = true;
    e = "(" + e.substr(5);
  }
  for (const std::string& branch : TopBranches(e)) {
    const std::string literal = RequiredLiteral("(" + branch + ")");
    if (literal.empty()) return {};
    if (set.caseless)
      for (char c : literal)
        if (static_cast<unsigned char>(c) >= 0x80) return {};  // folded by no rule we know
    set.any.push_back(literal);
  }
  return set;
}
