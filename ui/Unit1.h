#pragma once
// The main window: the list of files waiting to be searched (LISTA), the results (LISTB), the
// search text (SA), the reading mode, the buttons and the progress bar (JDT), and every command
// of the window. Its controls are the window's side of a search run.
#include <QWidget>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui_Unit1.h"

class DropIntake;
class FileListModel;
struct UnreadableFolder;
class QTimer;
class Query;
class SThread;
class StatusLine;
struct RunCounts;
class WindowRunSink;

class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  FileListModel* LISTAItems() const { return listAItems_; }
  FileListModel* LISTBItems() const { return listBItems_; }

  // True from a start until the run's worker has really ended.
  bool Searching() const { return worker_ != nullptr; }
  // True from a drop until every drop has been walked into LISTA's list.
  bool Dropping() const;
  // True when the window closed while its worker or a drop's walk was still in a read that
  // never ends (a hung share), or a read a stopped run let go was, or a stopped run's pattern
  // was still being compiled: the process must then end without running its static destructors.
  bool WorkerLeftRunning() const;
  // What the status line says: the run going or its outcome, or the drops being taken in.
  QString StatusText() const;

  // The commands.
  void WMDropFiles(const std::vector<std::string>& paths);
  void Button1Click(QObject* Sender);
  void SAKeyPress(QObject* Sender, char16_t& Key);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void LISTADblClick(QObject* Sender);
  void LISTBDblClick(QObject* Sender);
  void N2Click(QObject* Sender);
  void N4Click(QObject* Sender);
  void N6Click(QObject* Sender);
  void N8Click(QObject* Sender);

 protected:
  // Announcements of the running search, queued by its view (UI thread).
  Q_INVOKABLE void SearchResultsGrew();
  Q_INVOKABLE void SearchProgressed();
  Q_INVOKABLE void SearchEnded();

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a command the way the application runs every handler: errors go to the exception box.
  template <typename Handler>
  void Run(Handler handler);

  static int ItemIndex(const QListView* list);
  void ShowRunSoFar();
  void RefreshRun();
  void ShowProgress(long long maximum, long long position);
  void EndRun();
  void StopWorker();
  void DropsEnded(const std::vector<UnreadableFolder>& unreadable);
  RunCounts CountsSoFar() const;
  void ShowStatus();

  FileListModel* const listAItems_;
  FileListModel* const listBItems_;
  QTimer* const refreshTimer_;
  std::shared_ptr<WindowRunSink> sink_;
  std::unique_ptr<SThread> worker_;
  DropIntake* const dropIntake_;
  std::shared_ptr<const Query> runQuery_;  // the last run's, for the result preview
  bool leftRunning_ = false;
  StatusLine* statusLine_ = nullptr;
  QString outcome_;             // what the status line says when neither a run nor a drop goes on
  bool stopRequested_ = false;  // the run going on was stopped (or its list cleared)
  std::thread preparing_;  // what the first run in ANSI mode would otherwise wait for
};
