#include "search/match/pattern/PatternComments.h"

#include <cstring>

namespace {

bool IsRepeat(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// The end of the bracket list that begins at p[at] ("[", then "^", then "]" as a member, then
// members, [:name:] classes, [.x.] and [=x=] elements, escapes), or npos when it never ends.
std::size_t BracketListEnd(const std::string& p, std::size_t at) {
  std::size_t j = at + 1;
  if (j < p.size() && p[j] == '^') ++j;
  if (j < p.size() && p[j] == ']') ++j;
  while (j < p.size()) {
    const char c = p[j];
    if (c == ']') return j + 1;
    if (c == '\\') {
      j += 2;
    } else if (c == '[' && j + 1 < p.size() && std::strchr(":.=", p[j + 1])) {
      const std::size_t close = p.find(std::string(1, p[j + 1]) + "]", j + 2);
      if (close == std::string::npos) return std::string::npos;
      j = close + 2;
    } else {
      ++j;
    }
  }
  return std::string::npos;
}

// White space, which under (?x) may stand between a repeat and its "+" and between a
// possessive repeat and the comments Boost loops on.
bool IsSpace(char c) { return c != 0 && std::strchr(" \t\n\v\f\r", c) != nullptr; }

// The byte before p[at] that is not white space, or 0.
char BeforeSpaces(const std::string& p, std::size_t at) {
  while (at > 0 && IsSpace(p[at - 1])) --at;
  return at > 0 ? p[at - 1] : 0;
}

}  // namespace

std::string WithoutHangingComments(const std::string& p) {
  if (p.find("(?#") == std::string::npos) return p;
  std::string out;
  bool possessive = false;  // the last thing copied is a possessive repeat
  for (std::size_t i = 0; i < p.size();) {
    const char c = p[i];
    if (c == '\\') {
      // \Q...\E is literal to its end; any other escape is its backslash and one more byte
      // (what follows an escape such as \x{41} holds no "(?#" that this could take).
      std::size_t end = i + 2;
      if (p.compare(i, 2, "\\Q") == 0) {
        const std::size_t close = p.find("\\E", i + 2);
        end = close == std::string::npos ? p.size() : close + 2;
      }
      end = std::min(end, p.size());
      out.append(p, i, end - i);
      i = end;
      possessive = false;
      continue;
    }
    if (c == '[') {
      const std::size_t end = BracketListEnd(p, i);
      if (end == std::string::npos) return p;  // Boost rejects it, without a comment's help
      out.append(p, i, end - i);
      i = end;
      possessive = false;
      continue;
    }
    if (p.compare(i, 3, "(?#") == 0) {
      const std::size_t close = p.find(')', i + 3);
      if (close == std::string::npos) return p;  // unclosed: Boost rejects it
      // Left out after a possessive repeat, unless a repeat follows (Boost rejects that).
      if (possessive && (close + 1 >= p.size() || !IsRepeat(p[close + 1]))) {
        i = close + 1;
        continue;
      }
      out.append(p, i, close + 1 - i);
      i = close + 1;
      possessive = false;
      continue;
    }
    // White space keeps what came before: under (?x) Boost skips it there. Taken so without
    // (?x) too, a comment may be left out that Boost would have compiled; it means nothing.
    if (!IsSpace(c)) {
      const char before = BeforeSpaces(p, i);
      possessive = c == '+' && (before == '*' || before == '+' || before == '?' || before == '}');
    }
    out += c;
    ++i;
  }
  return out;
}
