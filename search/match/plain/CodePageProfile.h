#pragma once
// What a code page's decoder does with every byte and every pair of bytes, found by asking the
// decoder itself (iconv through TextCodec) rather than trusting tables. Plain mode uses it to
// search the content's bytes without decoding them, where that gives exactly what decoding would.
#include <cstdint>
#include <vector>

class TextCodec;

struct CodePageProfile {
  enum class Kind {
    Utf8,        // our own UTF-8 decoder
    SingleByte,  // every byte is one UTF-16 unit of its own, whatever stands beside it
    DoubleByte,  // characters of one or two bytes; see below
    Other,       // anything else (composing or stateful decoders, longer sequences): decode
  };
  Kind kind = Kind::Other;

  // SingleByte and DoubleByte: the unit a byte decodes to when it stands alone (U+FFFD for a byte
  // that does not decode, and for a lead byte without its trail). Index 0 is unused.
  char16_t single[256] = {};
  // DoubleByte: lead[b] when b begins two-byte characters; pair[lead * 256 + trail] is the unit
  // that the two bytes decode to, or 0 when they are not one character (the lead then decodes to
  // U+FFFD and the trail stands alone).
  bool lead[256] = {};
  std::vector<char16_t> pair;
  // DoubleByte: a byte below 0x40 is never a lead byte nor a trail byte, so a character always
  // ends right after it.
  bool lowBytesEndCharacters = false;
};

// Probes once per code page name and keeps the answer for the process; safe from any thread.
const CodePageProfile& ProfileOf(const TextCodec& codec);
