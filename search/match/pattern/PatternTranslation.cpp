#include "search/match/pattern/PatternTranslation.h"

#include <utility>

#include "search/match/pattern/EdgeGroupSplit.h"
#include "search/match/pattern/LineAnchorRewrite.h"
#include "search/match/pattern/PatternParser.h"
#include "search/match/pattern/PatternPrinter.h"
#include "search/match/pattern/WordEdgeRewrite.h"

using namespace pattern;

namespace {

// Bytes a translation may hold with its repeats written out: Hyperscan's compile time and
// database grow with them, and past this a compile takes seconds and megabytes.
constexpr double kLargestWrittenOut = 20000;

void Branches(Node& n, std::vector<Node>& out) {
  if (n.kind == Node::Alt) {
    for (Node& c : n.children) Branches(c, out);
  } else {
    out.push_back(std::move(n));
  }
}

}  // namespace

PatternAnalysis AnalyzePattern(const std::string& pattern) {
  PatternAnalysis analysis;
  try {
    Widening widening;
    Node root = Parse("(" + pattern + ")", widening);
    analysis.literals = RequiredLiterals(root);
    std::vector<Node> parsed, branches;
    Branches(root, parsed);
    int budget = kEdgeGroupBranches;
    for (Node& b : parsed) SplitEdgeGroups(std::move(b), branches, budget);
    Node whole = Node::Of(Node::Alt);
    for (Node& b : branches) whole.children.push_back(AnchoredBranch(std::move(b), widening));
    // Boost's search misses some matches of \< under (?i) (it looks for the next byte in one
    // case only): no word edges in a pattern that changes case anywhere.
    if (pattern.find("(?i") != std::string::npos && Holds(whole, IsWordEdge)) {
      widening.Widen("\\< or \\> with (?i)");
      Drop(whole, IsWordEdge);
    }
    RewriteWordEdges(whole, widening);
    if (WrittenOutSize(whole) > kLargestWrittenOut)
      Refuse("too large once its repeats are written out");
    PatternTranslation& t = analysis.prefilter;
    t.matchesEmpty = Nullable(whole);
    t.alwaysMatches = t.matchesEmpty && !Holds(whole, IsAssertion);
    t.expression = Print(whole.children.size() == 1 ? whole.children[0] : whole);
    t.translated = true;
    if (widening.Exact())
      analysis.exact = t;
    else
      analysis.exact.refusal = widening.Why();
  } catch (const Refused& refused) {
    analysis.exact.refusal = analysis.prefilter.refusal = refused.why;
  }
  return analysis;
}

PatternTranslation TranslatePattern(const std::string& pattern) {
  return AnalyzePattern(pattern).exact;
}

PatternTranslation TranslatePrefilter(const std::string& pattern) {
  return AnalyzePattern(pattern).prefilter;
}
