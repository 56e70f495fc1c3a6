#include "search/match/pattern/PatternComments.h"

#include <cstring>
#include <stdexcept>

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

// Whether a group at p[at] ("(?" and mode letters) turns on (?x).
bool TurnsOnExtended(const std::string& p, std::size_t at) {
  if (p.compare(at, 2, "(?") != 0) return false;
  for (std::size_t j = at + 2; j < p.size(); ++j) {
    if (p[j] == 'x') return true;
    if (!std::strchr("imsn", p[j])) return false;  // "-" turns off what follows
  }
  return false;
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
    if (TurnsOnExtended(p, i))
      throw std::runtime_error(
          "a pattern with (?x) and a (?#...) comment cannot be given to this Boost.Regex, which "
          "may never finish compiling it");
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
    possessive = c == '+' && i > 0 && (p[i - 1] == '*' || p[i - 1] == '+' || p[i - 1] == '?' ||
                                       p[i - 1] == '}');
    out += c;
    ++i;
  }
  return out;
}
