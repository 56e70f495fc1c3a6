#pragma once
// The model behind LISTA and LISTB: the paths of a FileList, one row each, shown decoded as
// UTF-8. The list may grow from any thread; the rows follow on the UI thread when CatchUp is
// called, so views see only rows that have been announced to them. Clearing goes through the
// model. Rows drag out as file URLs. Each row's tooltip is its full path, which a long
// path's row may not show whole.
#include <QAbstractListModel>
#include <memory>
#include <string>

#include "search/FileList.h"

// A tooltip's text that shows text exactly as it is, never as HTML.
QString PlainToolTip(const QString& text);

class FileListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit FileListModel(QObject* parent = nullptr);

  // The list itself, shared with a search run, which may outlive the window.
  const std::shared_ptr<FileList>& Files() const { return files_; }

  // Announces the rows appended to the list since the last call.
  void CatchUp();
  void Clear();
  int Count() const { return announced_; }
  // The path of row index; throws ListIndexError when there is no such row.
  std::string Item(int index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

  // True for what a row of this process dragged carries: a drag that begins and ends in the
  // window. (QDropEvent::source() tells the same where the platform runs drags in the process.)
  static bool IsOwnDrag(const QMimeData* mime);

 private:
  std::shared_ptr<FileList> files_ = std::make_shared<FileList>();
  int announced_ = 0;
};
