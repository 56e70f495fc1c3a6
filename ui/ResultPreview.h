#pragma once
// The preview of a result: hovering a row of the results (or F2 or Space on the current row)
// shows in the row's tooltip its path and then the file's first matching line, with its line
// number and the match marked. The line is read anew from the file on each request, by the last
// run's rule, on a thread of its own: the UI thread never reads the file.
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class FileListModel;
class Query;
class QListView;
class QWidget;

class ResultPreview : public QObject {
  Q_OBJECT

 public:
  // search gives what a preview searches for: the last run's query, or none before any run.
  ResultPreview(QListView* list, FileListModel* results,
                std::function<std::shared_ptr<const Query>()> search);
  ~ResultPreview() override;

  // Shows row's tooltip at globalPos: the path at once, the matching line once it has been read.
  void Show(int row, const QPoint& globalPos);

  // The tooltip's line for a preview that found nothing, and while the file is read.
  static const QString kReading;
  static const QString kNoMatchNow;
  // Below the line of a UTF-8 file that the run read in ANSI mode.
  static const QString kReadsAsUtf8;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Request;
  struct Shared;
  static void Serve(std::shared_ptr<Shared> shared);
  Q_INVOKABLE void Ready();

  QListView* const list_;
  QWidget* const viewport_;
  FileListModel* const results_;
  const std::function<std::shared_ptr<const Query>()> search_;
  std::shared_ptr<Shared> shared_;
  quint64 lastId_ = 0;
  int row_ = -1;
  QPoint at_;
  QString pathTip_;
};
