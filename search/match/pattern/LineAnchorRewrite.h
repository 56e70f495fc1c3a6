#pragma once
// Boost's "^" and "$" made into bytes Hyperscan can match.
#include "search/match/pattern/PatternTree.h"

namespace pattern {

// A branch of the whole pattern, with Boost's "^" at its start and "$" at its end made into bytes
// consumed: "^" is the buffer's start or a separator before the rest, "$" the buffer's end or a
// separator after. Boost's one exception, no line edge between CR and LF, is written out where
// it can arise: after CR, "^" holds only before what does not begin with LF; before LF, "$" only
// after what does not end with CR. An anchor elsewhere, or one that cannot be made exact, is
// dropped and said so.
Node AnchoredBranch(Node branch, Widening& widening);

}  // namespace pattern
