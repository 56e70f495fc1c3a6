#pragma once
// Boost.Regex as Debian 12 ships it never finishes compiling a possessive repeat followed by a
// (?#...) comment ("a*+(?#)", "1?+(?#x)b"): it loops in its parser. A comment means nothing to a
// match, so the comments that follow a possessive repeat are left out before Boost sees the
// pattern. Where that cannot be done exactly the pattern is refused with a message: under (?x),
// white space and # comments may stand between the two, and a comment followed by a repeat is
// an error of Boost's own, which is left to Boost.
#include <string>

// The pattern as Boost may be given it; throws std::runtime_error for one it refuses.
std::string WithoutHangingComments(const std::string& pattern);
