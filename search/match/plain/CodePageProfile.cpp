#include "search/match/plain/CodePageProfile.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/TextCodec.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Decodes a few bytes as a stream that continues (last = false): what comes out, and how many
// bytes the decoder holds back. The decoder is reset afterwards.
struct Continued {
  std::u16string out;
  std::size_t pending;
};

class Prober {
 public:
  explicit Prober(const TextCodec& codec) : decoder_(codec.NewDecoder()) {}

  Continued Continuing(const char* bytes, std::size_t size) {
    Continued probe{{}, 0};
    decoder_->Decode(bytes, size, false, probe.out);
    probe.pending = decoder_->Pending();
    decoder_->Decode(nullptr, 0, true, scratch_);
    scratch_.clear();
    return probe;
  }

  std::u16string Ending(const char* bytes, std::size_t size) {
    std::u16string out;
    decoder_->Decode(bytes, size, true, out);
    return out;
  }

 private:
  std::unique_ptr<TextDecoder> decoder_;
  std::u16string scratch_;
};

CodePageProfile Probed(const TextCodec& codec) {
  CodePageProfile profile;
  if (codec.IsUtf8()) {
    profile.kind = CodePageProfile::Kind::Utf8;
    return profile;
  }
  Prober prober(codec);
  const CodePageProfile other;

  // Each byte alone: one unit when the stream ends after it, and, while the stream goes on,
  // either that same unit at once or nothing yet with the byte held back (a lead byte). A
  // decoder that holds a character back to compose it with the next one fails here.
  bool anyLead = false;
  for (int b = 1; b < 256; ++b) {
    const char byte = char(b);
    const std::u16string alone = prober.Ending(&byte, 1);
    if (alone.size() != 1) return other;
    profile.single[b] = alone[0];
    const Continued going = prober.Continuing(&byte, 1);
    if (going.pending == 1 && going.out.empty() && alone[0] == kReplacement) {
      profile.lead[b] = true;
      anyLead = true;
    } else if (going.pending != 0 || going.out != alone) {
      return other;
    }
  }

  // Every pair after a lead byte: one character, or U+FFFD and the second byte on its own. A
  // byte that decodes at once, without waiting for the next, stands alone whatever follows.
  if (anyLead) profile.pair.assign(256 * 256, 0);
  for (int l = 1; l < 256; ++l) {
    if (!profile.lead[l]) continue;
    for (int t = 1; t < 256; ++t) {
      const char bytes[2] = {char(l), char(t)};
      const Continued going = prober.Continuing(bytes, 2);
      if (going.pending == 2) return other;  // sequences of three bytes or more
      if (going.pending == 1) {  // the second byte begins a character of its own
        if (!profile.lead[t] || going.out != std::u16string(1, profile.single[l])) return other;
        continue;
      }
      if (!profile.lead[t] && going.out.size() == 2 && going.out[0] == profile.single[l] &&
          going.out[1] == profile.single[t])
        continue;
      if (!profile.lead[l] || going.out.size() != 1) return other;
      profile.pair[std::size_t(l) * 256 + t] = going.out[0];
    }
  }
  if (!anyLead) {
    profile.kind = CodePageProfile::Kind::SingleByte;
    return profile;
  }
  profile.kind = CodePageProfile::Kind::DoubleByte;
  bool low = true;
  for (int l = 1; l < 256 && low; ++l) {
    if (l < 0x40 && profile.lead[l]) low = false;
    for (int t = 1; t < 0x40 && low; ++t)
      if (profile.lead[l] && profile.pair[std::size_t(l) * 256 + t] != 0) low = false;
  }
  profile.lowBytesEndCharacters = low;
  return profile;
}

}  // namespace

const CodePageProfile& ProfileOf(const TextCodec& codec) {
  // Never destroyed: a helper thread let go at the end of a run may still be reading one.
  static std::mutex& mutex = *new std::mutex;
  static auto& profiles = *new std::map<std::string, std::unique_ptr<CodePageProfile>>;
  const std::string key = codec.IsUtf8() ? std::string("UTF-8") : codec.Name();
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = profiles[key];
  if (!slot) slot = std::make_unique<CodePageProfile>(Probed(codec));
  return *slot;
}
