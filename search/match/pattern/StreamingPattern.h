#pragma once
// Pattern mode on Hyperscan: the pattern translated (PatternTranslation) into one streaming
// database for the run, and a matcher per thread that scans each piece as it is read and keeps
// nothing of it but the first piece, so memory stays bounded whatever the file's size. Content
// that comes whole in its first piece (most files) is scanned in block mode, which skips the
// stream's bookkeeping. Any thread may use it.
#include <memory>
#include <string>

#include "search/match/ContentMatcher.h"

struct PatternTranslation;
struct hs_database;
struct hs_scratch;
struct hs_stream;

class StreamingPattern {
 public:
  // nullptr when the pattern stays with Boost (why says why). The pattern must already have been
  // accepted by Boost.
  static std::shared_ptr<const StreamingPattern> Compile(const std::string& pattern,
                                                         std::string* why = nullptr);
  // For a pattern that stays with Boost: a filter with a match wherever Boost finds one (see
  // TranslatePrefilter); its matcher answers Match where Boost may match, NoMatch where it
  // cannot. nullptr when there is none, or it would let every content pass.
  static std::shared_ptr<const StreamingPattern> CompilePrefilter(const std::string& pattern);
  // The same from a translation already made (AnalyzePattern): prefilter tells which of the two.
  static std::shared_ptr<const StreamingPattern> Build(const PatternTranslation& t,
                                                       const std::string& pattern, bool prefilter,
                                                       std::string* why = nullptr);
  ~StreamingPattern();
  StreamingPattern(const StreamingPattern&) = delete;
  StreamingPattern& operator=(const StreamingPattern&) = delete;

  const std::string& Expression() const { return expression_; }

 private:
  StreamingPattern() = default;
  friend class StreamingMatcher;

  hs_database* database_ = nullptr;  // streaming
  hs_database* block_ = nullptr;     // the same for content that comes in one piece
  hs_scratch* scratch_ = nullptr;    // the prototype each matcher clones (fits both)
  std::string expression_;
  bool alwaysMatches_ = false;
  bool matchesEmptyContent_ = false;  // Boost's verdict on empty content
};

class StreamingMatcher final : public ContentMatcher {
 public:
  explicit StreamingMatcher(std::shared_ptr<const StreamingPattern> pattern);
  ~StreamingMatcher() override;
  void Begin() override;
  // The first piece is held (see Feed): a whole piece takes most files in one read.
  std::size_t FirstPiece() const override { return 0; }
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  Verdict End(const char* tail, std::size_t size) override;

 private:
  std::shared_ptr<const StreamingPattern> pattern_;
  hs_scratch* scratch_ = nullptr;
  hs_stream* stream_ = nullptr;
  bool first_ = false;       // the first piece is held (Keep), not scanned yet
  bool fed_ = false;         // the stream has seen bytes of this file
  bool matched_ = false;
};
