#include "search/match/plain/BytePlainMatcher.h"

#include <algorithm>
#include <unordered_map>

#include "search/match/plain/CodePageProfile.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
// Longer texts are decoded: the seam between two pieces keeps this many bytes at most.
constexpr std::size_t kMaxNeedleBytes = 4096;

using ByteSet = NeedleScanner::ByteSet;

std::shared_ptr<const BytePlainSearch> PlanUtf8(const std::u16string& needle) {
  if (needle.find(kReplacement) != std::u16string::npos) return nullptr;
  const std::string bytes = EncodeUtf8(needle);
  if (bytes.size() > kMaxNeedleBytes) return nullptr;
  return std::make_shared<BytePlainSearch>(NeedleScanner::AsciiCaseless(bytes), needle, nullptr);
}

std::shared_ptr<const BytePlainSearch> PlanSingleByte(const std::u16string& needle,
                                                      const CodePageProfile& profile) {
  if (needle.size() > kMaxNeedleBytes) return nullptr;
  std::vector<ByteSet> sets(needle.size());
  for (std::size_t j = 0; j < needle.size(); ++j)
    for (int b = 1; b < 256; ++b)
      if (UpperCaseUnit(profile.single[b]) == needle[j]) sets[j].set(b);
  return std::make_shared<BytePlainSearch>(std::move(sets), needle, nullptr);
}

std::shared_ptr<const BytePlainSearch> PlanDoubleByte(const std::u16string& needle,
                                                      const CodePageProfile& profile) {
  // A text holding U+FFFD could be matched by a lead byte whose trail the confirmation cannot
  // see yet; and the confirmation steps from boundaries that low bytes give.
  if (needle.find(kReplacement) != std::u16string::npos || !profile.lowBytesEndCharacters)
    return nullptr;
  // For each character of the text, the bytes that decode to it alone, and the leads and trails
  // of the pairs that do.
  struct Encodings {
    ByteSet single, lead, trail;
  };
  std::unordered_map<char16_t, Encodings> wanted;
  for (char16_t c : needle) wanted[c];
  for (int b = 1; b < 256; ++b) {
    if (profile.lead[b]) continue;
    auto it = wanted.find(UpperCaseUnit(profile.single[b]));
    if (it != wanted.end()) it->second.single.set(b);
  }
  for (int l = 1; l < 256; ++l) {
    if (!profile.lead[l]) continue;
    for (int t = 1; t < 256; ++t) {
      const char16_t c = profile.pair[std::size_t(l) * 256 + t];
      if (c == 0) continue;
      auto it = wanted.find(UpperCaseUnit(c));
      if (it == wanted.end()) continue;
      it->second.lead.set(l);
      it->second.trail.set(t);
    }
  }
  std::vector<ByteSet> sets;
  for (char16_t c : needle) {
    const Encodings& e = wanted[c];
    if (e.single.any() && e.lead.any()) return nullptr;  // one or two bytes: no fixed shape
    if (e.lead.any()) {
      sets.push_back(e.lead);
      sets.push_back(e.trail);
    } else {
      sets.push_back(e.single);  // empty when nothing decodes to it: never a match
    }
  }
  if (sets.size() > kMaxNeedleBytes) return nullptr;
  return std::make_shared<BytePlainSearch>(std::move(sets), needle, &profile);
}

}  // namespace

std::shared_ptr<const BytePlainSearch> BytePlainSearch::Plan(std::u16string_view text,
                                                             const TextCodec& codec) {
  const std::u16string needle = UpperCase(text);
  if (needle.empty()) return nullptr;
  const CodePageProfile& profile = ProfileOf(codec);
  switch (profile.kind) {
    case CodePageProfile::Kind::Utf8:
      return PlanUtf8(needle);
    case CodePageProfile::Kind::SingleByte:
      return PlanSingleByte(needle, profile);
    case CodePageProfile::Kind::DoubleByte:
      return PlanDoubleByte(needle, profile);
    case CodePageProfile::Kind::Other:
      break;
  }
  return nullptr;
}

BytePlainSearch::BytePlainSearch(std::vector<NeedleScanner::ByteSet> sets, std::u16string needle,
                                 const CodePageProfile* steps)
    : scanner_(sets), needle_(std::move(needle)), steps_(steps) {}

BytePlainMatcher::BytePlainMatcher(std::shared_ptr<const BytePlainSearch> plan)
    : plan_(std::move(plan)) {}

void BytePlainMatcher::Begin() {
  end_ = scanFrom_ = boundary_ = 0;
  keep_ = 0;
}

Verdict BytePlainMatcher::Feed(const char* bytes, std::size_t size, std::size_t kept) {
  const NeedleScanner& scanner = plan_->Scanner();
  const std::uint64_t base = end_ - kept;
  end_ = base + size;
  const auto* window = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t from = scanFrom_ > base ? std::size_t(scanFrom_ - base) : 0;
  for (;;) {
    const std::size_t at = scanner.Find(bytes, size, from);
    if (at == NeedleScanner::npos) break;
    if (!plan_->Steps() || Confirm(window, size, base, at)) return Verdict::Match;
    from = at + 1;
  }
  // Every candidate that fits in what has been fed has been looked at.
  const std::size_t length = scanner.Length();
  if (end_ + 1 >= length) scanFrom_ = std::max(scanFrom_, end_ + 1 - length);
  std::uint64_t keepFrom = scanFrom_;
  if (plan_->Steps() && boundary_ < scanFrom_) {
    // Move the known boundary up to the next candidate, so the seam stays short.
    const std::size_t target = std::size_t(scanFrom_ - base);
    std::size_t low = target, stop = std::size_t(boundary_ - base);
    while (low > stop && window[low - 1] >= 0x40) --low;
    if (low > stop) stop = low;
    boundary_ = base + Step(window, size, stop, target);
    keepFrom = boundary_;
  }
  keep_ = std::size_t(std::min<std::uint64_t>(end_ - keepFrom, size));
  return Verdict::Undecided;
}

Verdict BytePlainMatcher::End(const char*, std::size_t) { return Verdict::NoMatch; }

std::size_t BytePlainMatcher::Step(const unsigned char* window, std::size_t size, std::size_t x,
                                   std::size_t target) const {
  const CodePageProfile& profile = *plan_->Steps();
  while (x < target) {
    const unsigned char b = window[x];
    std::size_t step = 1;
    if (profile.lead[b]) {
      if (x + 1 >= size) break;  // its trail is not here yet
      if (profile.pair[std::size_t(b) * 256 + window[x + 1]] != 0) step = 2;
    }
    if (x + step > target) break;
    x += step;
  }
  return x;
}

bool BytePlainMatcher::Confirm(const unsigned char* window, std::size_t size, std::uint64_t base,
                               std::size_t at) {
  if (boundary_ > base + at) return false;  // cannot happen: candidates come in order
  std::size_t start = std::size_t(boundary_ - base);
  for (std::size_t q = at; q > start; --q) {
    if (window[q - 1] < 0x40) {
      start = q;
      break;
    }
  }
  const std::size_t x = Step(window, size, start, at);
  boundary_ = base + x;
  if (x != at) return false;  // the candidate begins inside a character

  const CodePageProfile& profile = *plan_->Steps();
  const std::u16string& needle = plan_->Needle();
  std::size_t y = at;
  for (char16_t want : needle) {
    if (y >= size) return false;
    const unsigned char b = window[y];
    char16_t c = profile.single[b];
    std::size_t step = 1;
    if (profile.lead[b] && y + 1 < size) {
      const char16_t pair = profile.pair[std::size_t(b) * 256 + window[y + 1]];
      if (pair != 0) c = pair, step = 2;
    }
    if (UpperCaseUnit(c) != want) return false;
    y += step;
  }
  return true;
}
