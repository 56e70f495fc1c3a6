#pragma once
// One pattern and one content through every path pattern mode may take to its verdict, each
// checked against Boost alone (TFindTools::ContainsPattern, compiled anew, searched over the
// whole content): the run's own matchers on the worker and on a helper, fed in pieces whose seams
// fall at random places; the exact translation fed whole (Hyperscan's block mode); Boost behind
// its required literals, with and without the widened filter; and the filter alone, which must
// never hold back content Boost matches. Free of any test framework, for tests and fuzz targets.
#include <memory>
#include <optional>
#include <boost/regex.hpp>
#include <random>
#include <stdexcept>
#include <string>

#include "search/FindTools.h"
#include "search/match/pattern/PatternComments.h"
#include "search/match/pattern/PatternMatcher.h"
#include "search/match/pattern/PatternPlan.h"
#include "search/match/pattern/StreamingPattern.h"
#include "tests/support/PieceFeeder.h"

class MatcherPaths {
 public:
  // Throws boost::regex_error where Boost rejects the pattern (std::runtime_error where it could
  // not be given it).
  explicit MatcherPaths(const std::string& pattern)
      : pattern_(pattern),
        plan_(pattern),
        worker_(plan_.New(true)),
        helper_(plan_.New(false)),
        literalsOnly_(plan_.Compiled(), true),
        filtered_(plan_.Compiled(), true, plan_.Prefilter()) {
    if (plan_.Exact()) exact_ = std::make_unique<StreamingMatcher>(plan_.Exact());
    if (plan_.Prefilter()) filter_ = std::make_unique<StreamingMatcher>(plan_.Prefilter());
  }

  // The same, or nullptr where Boost rejects the pattern (or could not be given it).
  static std::unique_ptr<MatcherPaths> Of(const std::string& pattern) {
    try {
      return std::make_unique<MatcherPaths>(pattern);
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }

  bool Translated() const { return exact_ != nullptr; }
  bool Filtered() const { return filter_ != nullptr; }
  const PatternPlan& Plan() const { return plan_; }

  // What Boost alone says of content (given the pattern without the comments it cannot
  // compile); nothing when it gives up on it.
  std::optional<bool> BoostSays(const std::string& content) const {
    try {
      return TFindTools().ContainsPattern(WithoutHangingComments(pattern_),
                                          content.substr(0, content.find('\0')));
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  }

  // "" when every path agrees with Boost alone on content, or Boost gives up on it; otherwise
  // which path disagreed, and how.
  std::string Disagreement(const std::string& content, std::mt19937& seams) {
    const std::optional<bool> says = BoostSays(content);
    if (!says) return "";
    const bool expected = *says;
    ++compared;
    matches += expected;
    const Verdict wanted = expected ? Verdict::Match : Verdict::NoMatch;
    const auto pieces = [&seams](std::size_t left) {
      return seams() % 8 == 0 ? left : 1 + seams() % 13;
    };
    const auto whole = [](std::size_t left) { return left; };
    const auto say = [&](const char* path, Verdict verdict) {
      return std::string(path) + " says " + std::to_string(int(verdict)) + ", Boost alone " +
             (expected ? "matches" : "does not match");
    };
    Verdict v = FeedVerdict(*worker_, content, pieces);
    if (v != wanted) return say("the worker's matcher", v);
    v = FeedVerdict(*helper_, content, pieces);
    if (v != wanted && v != Verdict::NeedsWorker) return say("a helper's matcher", v);
    spared += v == Verdict::NoMatch;
    if (exact_ && (v = FeedVerdict(*exact_, content, whole)) != wanted)
      return say("the translation in one piece", v);
    if ((v = FeedVerdict(literalsOnly_, content, pieces)) != wanted)
      return say("Boost behind its literals", v);
    if ((v = FeedVerdict(filtered_, content, pieces)) != wanted)
      return say("Boost behind its literals and filter", v);
    if (filter_ && expected && (v = FeedVerdict(*filter_, content, pieces)) != Verdict::Match)
      return say("the widened filter", v);
    return "";
  }

  // Over every content checked so far: those Boost decided, matched, and kept from the worker.
  int compared = 0, matches = 0, spared = 0;

 private:
  std::string pattern_;
  PatternPlan plan_;
  std::unique_ptr<ContentMatcher> worker_, helper_;
  PatternMatcher literalsOnly_, filtered_;
  std::unique_ptr<StreamingMatcher> exact_, filter_;
};
