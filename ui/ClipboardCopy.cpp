/*
 * Offers a path to other programs, either as bare text or as one MIME object carrying several
 * formats, from which the pasting program takes the one it understands.
 */
#include "ui/ClipboardCopy.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/FileNames.h"
#include "ui/PathUrl.h"

namespace {

QString ShownPath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace

void CopyToClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(ShownPath(text));
}

void CopyFileToClipboard(const std::string& path) {
  auto* mime = new QMimeData;
  const QUrl url = FileUrlOfPath(path);
  mime->setUrls({url});
  mime->setText(ShownPath(path));
  const QString moz = url.toString(QUrl::FullyEncoded) + u'\n' + ShownPath(ExtractFileName(path));
  // The size counts 16-bit units, so 30 units give 60 bytes; no terminator is included.
  mime->setData(QStringLiteral("text/x-moz-url"),
                QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2));
  // The clipboard takes ownership of the object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}
