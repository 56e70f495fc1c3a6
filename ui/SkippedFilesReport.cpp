#include "ui/SkippedFilesReport.h"

#include <langinfo.h>

#include <QFile>

#include "platform/TextCodec.h"

QString SkippedFilesReport(const WindowRunSink::Report& report) {
  QString text = QStringLiteral("有 %1 个文件无法读取，未被搜索：").arg(report.skippedCount);
  for (const auto& [path, reason] : report.skipped) {
    text += u'\n';
    text += QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    text += u'：';
    text += SkipReasonText(reason);
  }
  if (report.skippedCount > report.skipped.size())
    text += QStringLiteral("\n……另有 %1 个").arg(report.skippedCount - report.skipped.size());
  return text;
}

QString SkipReasonText(const std::string& reason) {
  // The texts of the file reader and the pattern matcher (search/ContentReader.cpp,
  // search/PatternMatcher.cpp).
  if (reason == "not a regular file") return QStringLiteral("不是普通文件");
  if (reason == "out of memory") return QStringLiteral("内存不足");
  // strerror's text is in the character set of the locale's LC_CTYPE, which need not be UTF-8.
  try {
    const TextCodec codec(nl_langinfo(CODESET));
    return QString::fromStdU16String(codec.Decode(reason));
  } catch (const std::exception&) {
    return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
  }
}
