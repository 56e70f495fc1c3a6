/*
 * Turns the files and folders that could not be searched into the text of a notice. A run's report
 * yields up to three sections, each made of a heading with the full count, a line per kept entry
 * and a closing count of the rest. Reasons pass through one translation, shared with the folder
 * report.
 */
#include "ui/SkippedFilesReport.h"

#include <langinfo.h>

#include <QFile>
#include <algorithm>

#include "platform/TextCodec.h"

namespace {

void AddPath(QString& text, const std::string& path) {
  text += u'\n';
  // Paths are raw bytes in the file system's encoding, so they are decoded as file names, not as
  // UTF-8 text.
  text += QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

void AddLine(QString& text, const std::string& path, const std::string& reason) {
  AddPath(text, path);
  text += u'：';
  text += SkipReasonText(reason);
}

void AddRest(QString& text, std::size_t count, std::size_t shown) {
  // With 250 files and 100 shown the line says 150. The test also keeps the unsigned subtraction
  // from wrapping.
  if (count > shown) text += QStringLiteral("\n……另有 %1 个").arg(count - shown);
}

}  // namespace

QString SkippedFilesReport(const WindowRunSink::Report& report) {
  QString text;
  if (report.skippedCount > 0) {
    text = QStringLiteral("有 %1 个文件无法读取，未被搜索：").arg(report.skippedCount);
    for (const auto& [path, reason] : report.skipped) AddLine(text, path, reason);
    AddRest(text, report.skippedCount, report.skipped.size());
  }
  if (report.undecidedCount > 0) {
    // A blank line parts the sections, and is left out when this one comes first.
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += QStringLiteral("有 %1 个文件已读取，但未能判断是否包含所查找的文字：")
                .arg(report.undecidedCount);
    for (const auto& [path, reason] : report.undecided) AddLine(text, path, reason);
    AddRest(text, report.undecidedCount, report.undecided.size());
  }
  if (report.abandonedCount > 0) {
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += QStringLiteral("有 %1 个文件读取时没有回应，停止时已放弃，未被搜索：")
                .arg(report.abandonedCount);
    // Only the path is used: the heading already gives the one reason for all of these.
    for (const auto& entry : report.abandoned) AddPath(text, entry.first);
    AddRest(text, report.abandonedCount, report.abandoned.size());
  }
  return text;
}

QString UnreadableFoldersReport(const std::vector<UnreadableFolder>& folders) {
  QString text =
      QStringLiteral("有 %1 个文件夹无法读取，其中的文件未被列出：").arg(folders.size());
  // The folders come uncut, so the limit is applied here; a run's lists come with a separate count
  // instead.
  const std::size_t shown = std::min(folders.size(), WindowRunSink::kSkippedKept);
  for (std::size_t k = 0; k < shown; ++k) AddLine(text, folders[k].path, folders[k].reason);
  AddRest(text, folders.size(), shown);
  return text;
}

// Known texts are matched whole; one that differs at all is decoded and shown as it came.
QString SkipReasonText(const std::string& reason) {
  // The texts of the file reader and the pattern matcher (search/ContentReader.cpp,
  // search/PatternMatcher.cpp).
  if (reason == "not a regular file") return QStringLiteral("不是普通文件");
  if (reason == "out of memory") return QStringLiteral("内存不足");
  if (reason == "too large for a pattern search") return QStringLiteral("太大，无法按正则表达式查找");
  // strerror's text is in the character set of the locale's LC_CTYPE, which need not be UTF-8.
  try {
    const TextCodec codec(nl_langinfo(CODESET));
    return QString::fromStdU16String(codec.Decode(reason));
  } catch (const std::exception&) {
    // With no usable codec for that character set, Qt's own local decoding still gives the user
    // something to read.
    return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
  }
}
