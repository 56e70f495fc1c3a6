#pragma once
// Pattern mode: the search text as a regular expression, "(" + text + ")", default flags,
// compiled once per run and searched over the whole content's bytes.
#include <memory>
#include <string>

#include "ContentMatcher.h"

class PatternMatcher final : public ContentMatcher {
 public:
  explicit PatternMatcher(const std::string& pattern);  // throws the engine's regex_error
  ~PatternMatcher() override;
  void Begin() override;
  bool Feed(const char* bytes, std::size_t size) override;
  bool End() override;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::string content_;  // reused for every file of the run
};
