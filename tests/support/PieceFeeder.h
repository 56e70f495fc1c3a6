#pragma once
// Feeds a content to a matcher in pieces, the way ContentReader does (what the matcher keeps of
// one piece comes again in front of the next), up to its first zero byte, so that seams fall at
// the places a test chooses.
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "search/match/ContentMatcher.h"

// piece(left) gives the size of the next piece, at most left.
inline Verdict FeedVerdict(ContentMatcher& matcher, const std::string& content,
                           const std::function<std::size_t(std::size_t)>& piece) {
  const std::string cut = content.substr(0, content.find('\0'));
  matcher.Begin();
  std::string buffer;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < cut.size();) {
    const std::size_t n = std::min(piece(cut.size() - at), cut.size() - at);
    buffer = buffer.substr(buffer.size() - kept) + cut.substr(at, n);
    at += n;
    const Verdict verdict = matcher.Feed(buffer.data(), buffer.size(), kept);
    if (verdict != Verdict::Undecided) return verdict;
    kept = std::min(matcher.Keep(), buffer.size());
  }
  return matcher.End(buffer.data() + buffer.size() - kept, kept);
}

// Mostly small pieces, so seams are many; now and then the rest at once.
inline bool FeedInPieces(ContentMatcher& matcher, const std::string& content, std::mt19937& rng) {
  return FeedVerdict(matcher, content, [&](std::size_t left) {
           return rng() % 8 == 0 ? left : 1 + rng() % 13;
         }) == Verdict::Match;
}

inline bool FeedInPieces(ContentMatcher& matcher, const std::string& content, std::size_t piece) {
  return FeedVerdict(matcher, content, [piece](std::size_t) { return piece; }) == Verdict::Match;
}
