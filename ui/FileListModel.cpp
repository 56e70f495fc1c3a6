/*
 * Keeps a row count, announced_, beside a file list that may grow on other threads, and lets views
 * see only the rows counted there. CatchUp and Clear are what move that count, both between Qt's
 * begin and end calls, so they belong on the UI thread. The text shown is decoded for reading,
 * while Item and the drag data use the path's raw bytes.
 */
#include "ui/FileListModel.h"

#include <QFile>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <unistd.h>

#include "ui/ListIndexError.h"
#include "ui/PathUrl.h"

namespace {

QString OwnDragFormat() { return QStringLiteral("application/x-findtext-drag"); }
// The process: a drag from another findtext window is a drop like any other.
QByteArray OwnDragMark() { return QByteArray::number(qint64(getpid())); }

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

// Reads the list's count once, so paths appended meanwhile wait for the next call. With 3 rows
// announced and 5 paths held, rows 3 to 4 are inserted; a count below the announced one resets the
// views instead.
void FileListModel::CatchUp() {
  // A view's rows are ints.
  const int count = static_cast<int>(std::min<std::size_t>(files_->Count(), INT_MAX));
  if (count < announced_) {
    beginResetModel();
    announced_ = count;
    endResetModel();
  } else if (count > announced_) {
    beginInsertRows(QModelIndex(), announced_, count - 1);
    // Changed before the end call, because views then ask rowCount, which answers from this field.
    announced_ = count;
    endInsertRows();
  }
}

void FileListModel::Clear() {
  beginResetModel();
  files_->Clear();
  announced_ = 0;
  endResetModel();
}

// Checks against the announced rows, so a path not yet shown is out of bounds too, as is -1.
std::string FileListModel::Item(int index) const {
  std::string path;
  if (index < 0 || index >= announced_ || !files_->At(static_cast<std::size_t>(index), path))
    throw ListIndexError(index);
  return path;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : announced_;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
      index.row() >= announced_)
    return {};
  std::string path;
  if (!files_->At(static_cast<std::size_t>(index.row()), path)) return {};
  const QString shown = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  return role == Qt::ToolTipRole ? PlainToolTip(shown) : shown;
}

QString PlainToolTip(const QString& text) {
  // A tooltip takes any text that looks like HTML as HTML; this is HTML that shows text as it is,
  // on one line however long.
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList FileListModel::mimeTypes() const { return {QStringLiteral("text/uri-list"), OwnDragFormat()}; }

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
  QList<QUrl> urls;
  std::string path;
  for (const QModelIndex& index : indexes)
    if (index.isValid() && files_->At(static_cast<std::size_t>(index.row()), path))
      urls.append(FileUrlOfPath(path));
  // Qt's item views start no drag when they get null.
  if (urls.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  mime->setData(OwnDragFormat(), OwnDragMark());
  return mime;
}

bool FileListModel::IsOwnDrag(const QMimeData* mime) {
  // A missing format gives empty data, which never equals the digits of a process number.
  return mime && mime->data(OwnDragFormat()) == OwnDragMark();
}

Qt::DropActions FileListModel::supportedDragActions() const { return Qt::CopyAction; }
