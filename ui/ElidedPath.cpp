#include "ui/ElidedPath.h"

QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString name = path.mid(slash + 1);
  const int nameWidth = metrics.horizontalAdvance(name);
  // The folder's share keeps room for at least its ellipsis, so a cut is always shown.
  if (slash < 0 || name.isEmpty() || nameWidth + metrics.horizontalAdvance(QChar(0x2026)) > width)
    return metrics.elidedText(name.isEmpty() ? path : name, Qt::ElideMiddle, width);
  const QString folder = path.left(slash + 1);
  // Kerning between the two parts may add a pixel or two: cut the folder until the whole fits.
  for (int folderWidth = width - nameWidth;; --folderWidth) {
    const QString shown = metrics.elidedText(folder, Qt::ElideMiddle, folderWidth) + name;
    if (metrics.horizontalAdvance(shown) <= width || folderWidth <= 0) return shown;
  }
}
