#pragma once
// A run of bytes that every match of a regular expression (Boost.Regex, Perl syntax, default
// flags) must contain, so that content without it cannot match and need not go to the engine.
// Conservative: gives up (returns "") on anything it does not fully understand, such as
// alternation, a quantified group, (?...) constructs, back-references, look-around, escapes other
// than of punctuation, and character classes other than simple bracket lists.
#include <string>
#include <vector>

std::string RequiredLiteral(const std::string& expression);

// Literals of which every match holds at least one: one per branch of an alternation at the top
// of the expression, each branch's RequiredLiteral; empty when some branch has none. A leading
// (?i) makes them caseless (ASCII letters in either case, as Boost folds them in the "C" locale).
struct LiteralSet {
  std::vector<std::string> any;
  bool caseless = false;
};
LiteralSet RequiredLiterals(const std::string& expression);
