#include "search/read/MatchPreview.h"

#include <algorithm>
#include <boost/regex.hpp>

#include "platform/TextCodec.h"
#include "platform/WideText.h"
#include "search/match/ContentMatcher.h"
#include "search/match/pattern/PatternComments.h"
#include "search/read/ContentReader.h"
#include "search/Query.h"
#include "search/StopToken.h"

namespace {

// Keeps the content as the reader gives it, up to the preview's bound.
class ContentCollector final : public ContentMatcher {
 public:
  explicit ContentCollector(std::string& content) : content_(content) {}
  void Begin() override { content_.clear(); }
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override {
    content_.append(bytes + kept, std::min(size - kept, kPreviewReadLimit - content_.size()));
    return content_.size() < kPreviewReadLimit ? Verdict::Undecided : Verdict::NoMatch;
  }
  Verdict End(const char*, std::size_t) override { return Verdict::NoMatch; }

 private:
  std::string& content_;
};

// The content as a run sees it: a regular file's bytes up to its first zero byte, here bounded.
bool ReadContent(const std::string& path, std::string& content) {
  ContentReader reader;
  ContentCollector collector(content);
  const StopToken running;
  return reader.Search(path, collector, running).verdict == Verdict::NoMatch;
}

// The line of text that holds [start, start + length), cut to a bounded piece around it.
MatchPreview LineAround(const std::u16string& text, std::size_t start, std::size_t length,
                        PreviewShape shape) {
  MatchPreview preview;
  preview.lineNumber = 1 + std::size_t(std::count(text.begin(), text.begin() + start, u'\n'));
  const std::size_t newline = start == 0 ? std::u16string::npos : text.rfind(u'\n', start - 1);
  std::size_t lineStart = newline == std::u16string::npos ? 0 : newline + 1;
  std::size_t lineEnd = text.find(u'\n', start + length);
  if (lineEnd == std::u16string::npos) lineEnd = text.size();
  if (lineEnd > lineStart && text[lineEnd - 1] == u'\r') --lineEnd;
  // A match that spans lines (a pattern's \n) shows from its start to the end of its first line.
  const std::size_t firstBreak = text.find(u'\n', start);
  if (firstBreak < start + length) lineEnd = firstBreak;
  if (start - lineStart > shape.contextBefore) {
    lineStart = start - shape.contextBefore;
    preview.cutBefore = true;
  }
  const std::size_t shownEnd = std::max(start + std::min(length, shape.lineLength),
                                        lineStart + shape.lineLength);
  if (lineEnd > shownEnd) {
    lineEnd = shownEnd;
    preview.cutAfter = true;
  }
  preview.line = text.substr(lineStart, lineEnd - lineStart);
  preview.matchStart = start - lineStart;
  preview.matchLength = std::min(length, lineEnd - start);
  return preview;
}

std::optional<MatchPreview> PlainPreview(const std::string& content, const Query& query,
                                         PreviewShape shape) {
  const TextCodec& codec = query.Codec();
  const std::u16string needle = UpperCase(query.Wide());
  const std::u16string decoded = codec.Decode(content);
  const std::size_t at = Pos(needle, UpperCase(decoded));
  if (at == 0) return std::nullopt;
  return LineAround(decoded, at - 1, needle.size(), shape);
}

std::optional<MatchPreview> PatternPreview(const std::string& content, const Query& query,
                                           PreviewShape shape) {
  const TextCodec& codec = query.Codec();
  boost::smatch match;
  try {
    const boost::regex expression("(" + WithoutHangingComments(query.Text()) + ")");
    if (!boost::regex_search(content, match, expression)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // rejected or too costly: the run reported it already
  }
  // Decode only the match's line, so the positions are those of the decoded text.
  const std::size_t begin = std::size_t((match[0].first - content.begin()));
  const std::size_t newline = begin == 0 ? std::string::npos : content.rfind('\n', begin - 1);
  const std::size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
  std::size_t lineEnd = content.find('\n', begin + std::size_t(match[0].length()));
  if (lineEnd == std::string::npos) lineEnd = content.size();
  const std::size_t end = begin + std::size_t(match[0].length());
  const std::string_view bytes(content);
  const std::u16string before = codec.Decode(bytes.substr(lineStart, begin - lineStart));
  const std::u16string matched = codec.Decode(bytes.substr(begin, end - begin));
  const std::u16string after = codec.Decode(bytes.substr(end, lineEnd - end));
  MatchPreview preview =
      LineAround(before + matched + after, before.size(), matched.size(), shape);
  preview.lineNumber = 1 + std::size_t(std::count(content.begin(), content.begin() + lineStart, '\n'));
  return preview;
}

// Whether bytes are UTF-8 with at least one character beyond ASCII: no stray or missing
// continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8BeyondAscii(const std::string& bytes) {
  bool beyondAscii = false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    beyondAscii = true;
    int length;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end - p < length || p[1] < low || p[1] > high) return false;
    for (int k = 2; k < length; ++k)
      if ((p[k] & 0xC0) != 0x80) return false;
    p += length;
  }
  return beyondAscii;
}

}  // namespace

std::optional<MatchPreview> PreviewMatch(const std::string& path, const Query& query,
                                         PreviewShape shape) {
  std::string content;
  if (query.Text().empty() || !ReadContent(path, content)) return std::nullopt;
  std::optional<MatchPreview> preview = query.PatternMode() ? PatternPreview(content, query, shape)
                                                            : PlainPreview(content, query, shape);
  if (preview && !query.Utf8()) preview->readsAsUtf8 = IsUtf8BeyondAscii(content);
  return preview;
}
