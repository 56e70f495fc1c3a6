#pragma once
// The view of LISTA and LISTB: one row per path, drawn with the file name whole however long the
// path (the row's tooltip holds the whole path), and a focus frame while the list has the focus
// but no current row, as when it is empty: Qt draws focus on the current row only, and keys typed
// into a focused empty list would otherwise seem lost.
#include <QListView>

class FileListView : public QListView {
 public:
  explicit FileListView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
