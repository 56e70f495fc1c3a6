#include "PatternMatcher.h"

#include <boost/regex.hpp>
#include <new>

struct PatternMatcher::Engine {
  boost::regex expression;
};

PatternMatcher::PatternMatcher(const std::string& pattern)
    : engine_(new Engine{boost::regex("(" + pattern + ")")}) {}

PatternMatcher::~PatternMatcher() = default;

void PatternMatcher::Begin() {
  content_.clear();
  // One huge file should not hold its memory for the rest of the run.
  if (content_.capacity() > (std::size_t(64) << 20)) content_.shrink_to_fit();
}

bool PatternMatcher::Feed(const char* bytes, std::size_t size) {
  try {
    content_.append(bytes, size);
  } catch (const std::bad_alloc&) {
    content_.clear();
    content_.shrink_to_fit();
    throw MatcherGaveUp("out of memory");
  }
  return false;
}

bool PatternMatcher::End() {
  try {
    boost::cmatch match;
    const char* begin = content_.data();
    return boost::regex_search(begin, begin + content_.size(), match,
                               engine_->expression);
  } catch (const std::bad_alloc&) {
    throw MatcherGaveUp("out of memory");
  } catch (const std::runtime_error& error) {
    throw MatcherGaveUp(error.what());
  }
}
