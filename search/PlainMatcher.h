#pragma once
// Plain mode: the upper-cased search text in the upper-cased content, both as UTF-16 decoded with
// the run's encoding. Decodes the content as it streams, keeping only what a match across two
// pieces needs.
#include <memory>
#include <string>
#include <string_view>

#include "ContentMatcher.h"

class TextCodec;
class TextDecoder;

// The plain test on a whole content, as the runtime would do it: decode, upper-case, Pos.
bool PlainTest(const std::string& searchText, std::string_view content, const TextCodec& codec);

class PlainMatcher final : public ContentMatcher {
 public:
  PlainMatcher(const std::string& searchText, const TextCodec& codec);
  ~PlainMatcher() override;
  void Begin(std::uint64_t size) override;
  bool Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  bool End(const char* tail, std::size_t size) override;

 private:
  bool Scan();

  std::u16string needle_;  // upper-cased
  std::unique_ptr<TextDecoder> decoder_;
  std::u16string window_;  // the tail of the previous piece, then the new text
};
