#pragma once
// Pattern mode on Hyperscan: the pattern translated (PatternSyntax) into one streaming database
// for the run, and a matcher per thread that scans each piece as it is read and keeps nothing of
// it, so memory stays bounded whatever the file's size. Any thread may use it.
#include <memory>
#include <string>

#include "ContentMatcher.h"

struct hs_database;
struct hs_scratch;
struct hs_stream;

class StreamingPattern {
 public:
  // nullptr when the pattern stays with Boost (why says why). The pattern must already have been
  // accepted by Boost.
  static std::shared_ptr<const StreamingPattern> Compile(const std::string& pattern,
                                                         std::string* why = nullptr);
  ~StreamingPattern();
  StreamingPattern(const StreamingPattern&) = delete;
  StreamingPattern& operator=(const StreamingPattern&) = delete;

  const std::string& Expression() const { return expression_; }

 private:
  StreamingPattern() = default;
  friend class StreamingMatcher;

  hs_database* database_ = nullptr;
  hs_scratch* scratch_ = nullptr;  // the prototype each matcher clones
  std::string expression_;
  bool alwaysMatches_ = false;
  bool matchesEmptyContent_ = false;  // Boost's verdict on empty content
};

class StreamingMatcher final : public ContentMatcher {
 public:
  explicit StreamingMatcher(std::shared_ptr<const StreamingPattern> pattern);
  ~StreamingMatcher() override;
  void Begin(std::uint64_t size) override;
  bool Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  bool End(const char* tail, std::size_t size) override;

 private:
  std::shared_ptr<const StreamingPattern> pattern_;
  hs_scratch* scratch_ = nullptr;
  hs_stream* stream_ = nullptr;
  bool fed_ = false;
  bool matched_ = false;
};
