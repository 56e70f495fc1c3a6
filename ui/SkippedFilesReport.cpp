#include "SkippedFilesReport.h"

#include <QFile>

QString SkippedFilesReport(const WindowRunSink::Report& report) {
  QString text = QStringLiteral("有 %1 个文件无法读取，未被搜索：").arg(report.skippedCount);
  for (const auto& [path, reason] : report.skipped) {
    text += u'\n';
    text += QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    text += u'：';
    text += QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
  }
  if (report.skippedCount > report.skipped.size())
    text += QStringLiteral("\n……另有 %1 个").arg(report.skippedCount - report.skipped.size());
  return text;
}
