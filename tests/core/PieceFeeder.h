#pragma once
// Feeds a content to a matcher in pieces of random sizes, the way ContentReader does (what the
// matcher keeps of one piece comes again in front of the next), so that seams fall at random
// places.
#include <algorithm>
#include <random>
#include <string>

#include "search/ContentMatcher.h"

inline bool FeedInPieces(ContentMatcher& matcher, const std::string& content, std::mt19937& rng) {
  const std::string cut = content.substr(0, content.find('\0'));
  matcher.Begin(cut.size());
  std::string buffer;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < cut.size();) {
    // Mostly small pieces, so seams are many; now and then the rest at once.
    std::size_t n = rng() % 8 == 0 ? cut.size() - at : 1 + rng() % 13;
    n = std::min(n, cut.size() - at);
    buffer = buffer.substr(buffer.size() - kept) + cut.substr(at, n);
    at += n;
    if (matcher.Feed(buffer.data(), buffer.size(), kept)) return true;
    kept = std::min(matcher.Keep(), buffer.size());
  }
  return matcher.End(buffer.data() + buffer.size() - kept, kept);
}
