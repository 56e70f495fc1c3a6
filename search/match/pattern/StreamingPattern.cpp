#include "search/match/pattern/StreamingPattern.h"

#include <hs.h>

#include <boost/regex.hpp>
#include <algorithm>
#include <new>

#include "search/match/pattern/PatternTranslation.h"

std::shared_ptr<const StreamingPattern> StreamingPattern::Compile(const std::string& pattern,
                                                                  std::string* why) {
  return Build(TranslatePattern(pattern), pattern, false, why);
}

std::shared_ptr<const StreamingPattern> StreamingPattern::CompilePrefilter(
    const std::string& pattern) {
  return Build(TranslatePrefilter(pattern), pattern, true, nullptr);
}

std::shared_ptr<const StreamingPattern> StreamingPattern::Build(const PatternTranslation& t,
                                                                const std::string& pattern,
                                                                bool prefilter, std::string* why) {
  if (!t.translated) {
    if (why) *why = t.refusal;
    return nullptr;
  }
  // A filter that every content passes filters nothing.
  if (prefilter && t.alwaysMatches) return nullptr;
  std::shared_ptr<StreamingPattern> p(new StreamingPattern);
  p->expression_ = t.expression;
  p->alwaysMatches_ = t.alwaysMatches;
  if (prefilter) {
    p->matchesEmptyContent_ = true;  // Boost decides
  } else {
    // The translation follows Boost on every byte; on no byte at all Boost is simply asked (and
    // a pattern it gives up on even there stays with it).
    try {
      p->matchesEmptyContent_ =
          boost::regex_search(std::string(), boost::regex("(" + pattern + ")"));
    } catch (const std::runtime_error& error) {
      if (why) *why = std::string("Boost gives up on empty content: ") + error.what();
      return nullptr;
    }
  }
  // Anchors and classes are spelt out in the expression: no multi-line, dot-all or caseless flag.
  unsigned flags = HS_FLAG_SINGLEMATCH;
  if (t.matchesEmpty) flags |= HS_FLAG_ALLOWEMPTY;
  hs_compile_error_t* error = nullptr;
  for (auto [mode, database] : {std::make_pair(HS_MODE_STREAM, &p->database_),
                                std::make_pair(HS_MODE_BLOCK, &p->block_)}) {
    if (hs_compile(t.expression.c_str(), flags, mode, nullptr, database, &error) != HS_SUCCESS) {
      if (why) *why = std::string("Hyperscan: ") + (error ? error->message : "compile failed");
      hs_free_compile_error(error);
      return nullptr;
    }
    if (hs_alloc_scratch(*database, &p->scratch_) != HS_SUCCESS) throw std::bad_alloc();
  }
  return p;
}

StreamingPattern::~StreamingPattern() {
  hs_free_scratch(scratch_);
  hs_free_database(database_);
  hs_free_database(block_);
}

namespace {

int OnMatch(unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
  *static_cast<bool*>(context) = true;
  return 1;  // the first match decides: stop scanning
}

// The engine's failure on one file: it is skipped with this as its reason.
struct ScanFailed {
  std::string reason;
};

void Check(hs_error_t status) {
  if (status != HS_SUCCESS && status != HS_SCAN_TERMINATED) {
    if (status == HS_NOMEM) throw std::bad_alloc();
    throw ScanFailed{"Hyperscan error " + std::to_string(status)};
  }
}

}  // namespace

StreamingMatcher::StreamingMatcher(std::shared_ptr<const StreamingPattern> pattern)
    : pattern_(std::move(pattern)) {
  if (hs_clone_scratch(pattern_->scratch_, &scratch_) != HS_SUCCESS) throw std::bad_alloc();
}

StreamingMatcher::~StreamingMatcher() {
  if (stream_) hs_close_stream(stream_, nullptr, nullptr, nullptr);
  hs_free_scratch(scratch_);
}

void StreamingMatcher::Begin() {
  first_ = matched_ = false;
  keep_ = 0;
  // One stream serves every file of the thread. One the last file left mid-way (at a match, or
  // abandoned) is reset without reporting anything; End leaves it reset already.
  if (!stream_) {
    Check(hs_open_stream(pattern_->database_, 0, &stream_));
  } else if (fed_) {
    Check(hs_reset_stream(stream_, 0, nullptr, nullptr, nullptr));
  }
  fed_ = false;
}

Verdict StreamingMatcher::Feed(const char* bytes, std::size_t size, std::size_t kept) {
  if (pattern_->alwaysMatches_) return Verdict::Match;
  if (!fed_ && !first_) {
    // Held until it is known whether more comes: most files come whole in their first piece,
    // and block mode scans them without the stream's bookkeeping.
    first_ = true;
    keep_ = size;
    return Verdict::Undecided;
  }
  // bytes begins with the first piece when it was held.
  const std::size_t from = first_ ? 0 : kept;
  first_ = false;
  keep_ = 0;
  try {
    for (std::size_t at = from; at < size && !matched_;) {
      const std::size_t n = std::min<std::size_t>(size - at, 1u << 30);  // lengths are 32-bit
      fed_ = true;
      Check(hs_scan_stream(stream_, bytes + at, unsigned(n), 0, scratch_, OnMatch, &matched_));
      at += n;
    }
  } catch (const ScanFailed& failed) {
    return GiveUp(failed.reason);
  }
  return matched_ ? Verdict::Match : Verdict::Undecided;
}

Verdict StreamingMatcher::End(const char* tail, std::size_t size) {
  if (pattern_->alwaysMatches_) return Verdict::Match;
  try {
    if (first_) {
      // The whole content came in one piece, held in tail.
      first_ = false;
      Check(hs_scan(pattern_->block_, tail, unsigned(size), 0, scratch_, OnMatch, &matched_));
    } else if (!fed_) {
      return pattern_->matchesEmptyContent_ ? Verdict::Match : Verdict::NoMatch;
    } else {
      // Matches that end at the content's end ("$", \z) are reported now.
      Check(hs_reset_stream(stream_, 0, scratch_, OnMatch, &matched_));
      fed_ = false;
    }
  } catch (const ScanFailed& failed) {
    return GiveUp(failed.reason);
  }
  return matched_ ? Verdict::Match : Verdict::NoMatch;
}

