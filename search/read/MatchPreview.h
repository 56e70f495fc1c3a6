#pragma once
// The first match of a search text in a file, as a line to show: read anew from the file on
// request (so a file that changed shows what it holds now), with the run's own rule. Runs off
// the UI thread; holds no state.
#include <cstddef>
#include <optional>
#include <string>

class Query;

struct MatchPreview {
  std::size_t lineNumber = 0;  // 1-based
  std::u16string line;         // the line, cut around the match when long
  std::size_t matchStart = 0;  // the match within line, in UTF-16 units
  std::size_t matchLength = 0;
  bool cutBefore = false;      // line begins after the line's start
  bool cutAfter = false;       // line ends before the line's end
  // Read in ANSI mode, the file is UTF-8 text (beyond ASCII): line shows it garbled, and a run
  // in UTF-8 mode would show it as written.
  bool readsAsUtf8 = false;
};

// Reads at most this much of a file, up to its first zero byte.
constexpr std::size_t kPreviewReadLimit = std::size_t(16) << 20;

// How much of a long line is shown, in UTF-16 units: at most contextBefore before the match,
// and about lineLength in all.
struct PreviewShape {
  std::size_t contextBefore;
  std::size_t lineLength;
};

// By the query's rule: in plain mode the text and the decoded content, ASCII letters folded, as
// the run tests; in pattern mode "(" + text + ")" with the engine's default flags over the
// bytes. Nothing when the file is not a regular file, cannot be read, holds no match now, or
// the engine fails.
std::optional<MatchPreview> PreviewMatch(const std::string& path, const Query& query,
                                         PreviewShape shape);
