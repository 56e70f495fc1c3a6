#pragma once
// Plain mode on the content's bytes, without decoding, where that gives exactly what decoding,
// upper-casing and searching gives (PlainMatcher, the reference):
//  - UTF-8: the upper-cased text's UTF-8 bytes, ASCII letters in either case. A text holding
//    U+FFFD is left to decoding, since every invalid sequence decodes to it as well.
//  - code pages where every byte is one character whatever stands beside it: at each position of
//    the text, the set of bytes that decode to that character once upper-cased.
//  - code pages of one or two bytes per character: the same sets for the lead and the trail
//    bytes find candidates, and each one is confirmed by stepping through the characters from a
//    known character boundary before it (a byte below 0x40 always ends a character there), so a
//    trail byte never makes a match.
// What each code page does with every byte and pair is probed at run start (CodePageProfile).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "search/match/ContentMatcher.h"
#include "search/match/plain/NeedleScanner.h"

class TextCodec;
struct CodePageProfile;

class BytePlainSearch {
 public:
  // The plan for one run, shared by its threads; nullptr when searching bytes cannot be shown to
  // equal decoding for this text and code page (the run then decodes).
  static std::shared_ptr<const BytePlainSearch> Plan(std::u16string_view text,
                                                     const TextCodec& codec);

  BytePlainSearch(std::vector<NeedleScanner::ByteSet> sets, std::u16string needle,
                  const CodePageProfile* steps);

  const NeedleScanner& Scanner() const { return scanner_; }
  // The upper-cased text, for the confirmation of candidates.
  const std::u16string& Needle() const { return needle_; }
  // Double-byte code pages: the profile to step through characters with; nullptr when every
  // candidate is a match.
  const CodePageProfile* Steps() const { return steps_; }

 private:
  NeedleScanner scanner_;
  std::u16string needle_;
  const CodePageProfile* steps_;
};

class BytePlainMatcher final : public ContentMatcher {
 public:
  explicit BytePlainMatcher(std::shared_ptr<const BytePlainSearch> plan);
  void Begin() override;
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override;
  Verdict End(const char* tail, std::size_t size) override;

 private:
  bool Confirm(const unsigned char* window, std::size_t size, std::uint64_t base, std::size_t at);
  // Steps through characters from x towards target without passing it; returns where it stops.
  std::size_t Step(const unsigned char* window, std::size_t size, std::size_t x,
                   std::size_t target) const;

  std::shared_ptr<const BytePlainSearch> plan_;
  // Offsets in the content of the file.
  std::uint64_t end_ = 0;       // the end of what has been fed
  std::uint64_t scanFrom_ = 0;  // candidates before it have been looked at
  std::uint64_t boundary_ = 0;  // a character begins here (double-byte code pages)
};
