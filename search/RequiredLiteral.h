#pragma once
// A run of bytes that every match of a regular expression (Boost.Regex, Perl syntax, default
// flags) must contain, so that content without it cannot match and need not go to the engine.
// Conservative: gives up (returns "") on anything it does not fully understand, such as
// alternation, a quantified group, (?...) constructs, back-references, look-around, escapes other
// than of punctuation, and character classes other than simple bracket lists.
#include <string>

std::string RequiredLiteral(const std::string& expression);
