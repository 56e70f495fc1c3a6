#pragma once
// Boost.Regex as Debian 12 ships it never finishes compiling a possessive repeat followed by a
// (?#...) comment ("a*+(?#)", "1?+(?#x)b"): it loops in its parser. A comment means nothing to a
// match, so the comments that follow a possessive repeat are left out before Boost sees the
// pattern, with white space between them too (under (?x) Boost skips it there, and looks past
// it for the "+" that makes a repeat possessive). A comment followed by a repeat is an error of
// Boost's own, which is left to Boost.
#include <string>

// The pattern as Boost may be given it.
std::string WithoutHangingComments(const std::string& pattern);
