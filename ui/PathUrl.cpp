#include "ui/PathUrl.h"

#include <QByteArray>

QUrl FileUrlOfPath(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

bool PathOfFileUrl(const QUrl& url, std::string& path) {
  if (!url.isLocalFile()) return false;
  // The encoded form keeps bytes that are not UTF-8 as %XX, which decode back to those bytes.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.isEmpty()) return false;
  path.clear();
  // As QUrl::toLocalFile: a URL naming another host is a network path.
  const QString host = url.host();
  if (!host.isEmpty() && host != QLatin1String("localhost")) path = "//" + host.toStdString();
  path.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}
