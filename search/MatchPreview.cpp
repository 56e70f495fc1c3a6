#include "MatchPreview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/regex.hpp>
#include <cerrno>
#include <cstring>

#include "../platform/TextCodec.h"
#include "../platform/WideText.h"

namespace {

// The content as a run sees it: a regular file's bytes up to its first zero byte, here bounded.
bool ReadContent(const std::string& path, std::string& content) {
  // O_NONBLOCK: a file swapped for a FIFO must not wait for a writer; O_NOCTTY: nor for a
  // terminal to become ours.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  content.clear();
  constexpr std::size_t kPiece = std::size_t(256) << 10;
  while (ok && content.size() < kPreviewReadLimit) {
    const std::size_t at = content.size();
    content.resize(at + std::min(kPiece, kPreviewReadLimit - at));
    const ssize_t got = read(fd, &content[at], content.size() - at);
    if (got < 0 && errno == EINTR) {
      content.resize(at);
      continue;
    }
    if (got < 0) ok = false;
    content.resize(at + std::size_t(std::max<ssize_t>(got, 0)));
    const void* zero = std::memchr(content.data() + at, 0, content.size() - at);
    if (zero) content.resize(std::size_t(static_cast<const char*>(zero) - content.data()));
    if (got <= 0 || zero) break;
  }
  close(fd);
  return ok;
}

// The line of text that holds [start, start + length), cut to a bounded piece around it.
MatchPreview LineAround(const std::u16string& text, std::size_t start, std::size_t length) {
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
  if (start - lineStart > kPreviewContextBefore) {
    lineStart = start - kPreviewContextBefore;
    preview.cutBefore = true;
  }
  const std::size_t shownEnd = std::max(start + std::min(length, kPreviewLineLength),
                                        lineStart + kPreviewLineLength);
  if (lineEnd > shownEnd) {
    lineEnd = shownEnd;
    preview.cutAfter = true;
  }
  preview.line = text.substr(lineStart, lineEnd - lineStart);
  preview.matchStart = start - lineStart;
  preview.matchLength = std::min(length, lineEnd - start);
  return preview;
}

std::optional<MatchPreview> PlainPreview(const std::string& content, const std::string& text,
                                         const TextCodec& codec) {
  const std::u16string needle = UpperCase(codec.Decode(text));
  const std::u16string decoded = codec.Decode(content);
  const std::size_t at = Pos(needle, UpperCase(decoded));
  if (at == 0) return std::nullopt;
  return LineAround(decoded, at - 1, needle.size());
}

std::optional<MatchPreview> PatternPreview(const std::string& content, const std::string& text,
                                           const TextCodec& codec) {
  boost::smatch match;
  try {
    const boost::regex expression("(" + text + ")");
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
  MatchPreview preview = LineAround(before + matched + after, before.size(), matched.size());
  preview.lineNumber = 1 + std::size_t(std::count(content.begin(), content.begin() + lineStart, '\n'));
  return preview;
}

}  // namespace

std::optional<MatchPreview> PreviewMatch(const std::string& path, const std::string& text,
                                         const TextCodec& codec, bool patternMode) {
  std::string content;
  if (text.empty() || !ReadContent(path, content)) return std::nullopt;
  return patternMode ? PatternPreview(content, text, codec) : PlainPreview(content, text, codec);
}
