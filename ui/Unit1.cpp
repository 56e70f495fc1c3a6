#include "ui/Unit1.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>

#include "ui/ClipboardCopy.h"
#include "ui/DesktopOpen.h"
#include "ui/DropIntake.h"
#include "ui/ExceptionBox.h"
#include "ui/FileListModel.h"
#include "ui/FindTextApplication.h"
#include "ui/EnterClicksButton.h"
#include "ui/PathUrl.h"
#include "ui/ResultPreview.h"
#include "ui/RunStatus.h"
#include "ui/ShowInFileManager.h"
#include "ui/SkippedFilesReport.h"
#include "ui/StatusLine.h"
#include "ui/WindowAccessibility.h"
#include "ui/WindowRunSink.h"
#include "platform/FileNames.h"
#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "search/SThread.h"
#include "search/match/MatcherFactory.h"

namespace {

int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Local file paths of a drag, in the order given. A drag that began in this window (a result
// dragged a little by accident) brings none: it is no drop from the desktop.
std::vector<std::string> DroppedPaths(const QDropEvent* event, const QWidget* window) {
  std::vector<std::string> paths;
  const auto* source = qobject_cast<const QWidget*>(event->source());
  const QMimeData* mime = event->mimeData();
  if ((source && source->window() == window) || FileListModel::IsOwnDrag(mime)) return paths;
  if (!mime || !mime->hasUrls()) return paths;
  std::string path;
  for (const QUrl& url : mime->urls())
    if (PathOfFileUrl(url, path)) paths.push_back(path);
  return paths;
}

// How long closing waits for a worker told to abandon its file, and for a drop's walk. A plain
// search leaves within a piece of the file; a pattern search cannot be interrupted, nor can a
// folder's read that a network share never answers: the process ends with them.
constexpr std::chrono::milliseconds kAbandonWait{200};

// How often a run's results and progress are brought to the screen, at most. The list view lays
// all its rows out again for every insertion: at 60 a second, a run with tens of thousands of
// results spent a third of a core on it, beside the searching threads.
constexpr std::chrono::milliseconds kRefreshInterval{50};

// Nothing else on the screen says that "*" turns the text into an expression: "GNU*License"
// finds what "GN" followed by any number of "U" and then "License" would.
const QString kSearchTextTip = QStringLiteral(
    "含有“*”的文字按正则表达式查找，“*”表示前一个字符重复任意次\n"
    "（例如 GNU.*License：GNU 与 License 之间隔着任意文字）\n"
    "其他文字按原样查找，英文字母不分大小写");
const QString kInvalidPatternLead =
    QStringLiteral("查找的文字含有“*”，按正则表达式查找，但它不是有效的正则表达式：\n");

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      listAItems_(new FileListModel(this)),
      listBItems_(new FileListModel(this)),
      refreshTimer_(new QTimer(this)),
      dropIntake_(new DropIntake(listAItems_, this)) {
  InstallWindowAccessibility();
  setupUi(this);
  statusLine_ = new StatusLine(GroupBox3);
  SA->setToolTip(kSearchTextTip);
  // A minimized window is named by its icon text: the title, so that it keeps its name.
  setWindowIconText(windowTitle());
  for (QAction* separator : {N1, N3, N5, N7, N9}) separator->setSeparator(true);
  // Room above the first separator and below the last: Fusion, the style a Linux desktop gives
  // without a theme of its own, draws them on the menu's border, where they cannot be seen.
  PopupMenu1->setContentsMargins(0, 4, 0, 4);
  for (QPushButton* button : {Button1, Button2, Button3, Button4}) EnterClicksButton::Install(button);
  new ResultPreview(LISTB, listBItems_, [this] { return runQuery_; });
  LISTA->setModel(listAItems_);
  LISTB->setModel(listBItems_);
  setAcceptDrops(true);
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());

  connect(Button1, &QPushButton::clicked, this, [this] { Run([this] { Button1Click(Button1); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(Button2); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Run([this] { Button3Click(Button3); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Run([this] { Button4Click(Button4); }); });
  connect(N2, &QAction::triggered, this, [this] { Run([this] { N2Click(N2); }); });
  connect(N4, &QAction::triggered, this, [this] { Run([this] { N4Click(N4); }); });
  connect(N6, &QAction::triggered, this, [this] { Run([this] { N6Click(N6); }); });
  connect(N8, &QAction::triggered, this, [this] { Run([this] { N8Click(N8); }); });
  // Anywhere in LISTB, also when it is empty or nothing is selected.
  connect(LISTB, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1->popup(LISTB->viewport()->mapToGlobal(at));
  });
  // The rows a drop lists, as they come.
  connect(listAItems_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (Dropping()) ShowStatus();
  });
  connect(dropIntake_, &DropIntake::Ended, this,
          [this](const std::vector<UnreadableFolder>& unreadable) {
            Run([this, &unreadable] { DropsEnded(unreadable); });
          });
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(kRefreshInterval);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { Run([this] { RefreshRun(); }); });
  SA->installEventFilter(this);
  LISTA->installEventFilter(this);
  LISTB->installEventFilter(this);
  LISTA->viewport()->installEventFilter(this);
  LISTB->viewport()->installEventFilter(this);
  // While the user drops and types: a first run in ANSI mode then starts at once. The thread
  // reads the code page through a codec of its own, which nothing else replaces meanwhile.
  preparing_ = std::thread([codePage = AnsiCodec().Name()] {
    try {
      MatcherFactory::Prepare(TextCodec(codePage));
    } catch (...) {
      // The run meets the same and says so.
    }
  });
}

TForm1::~TForm1() {
  preparing_.join();
  if (!dropIntake_->Abandon(kAbandonWait)) leftRunning_ = true;
  StopWorker();
}

template <typename Handler>
void TForm1::Run(Handler handler) {
  FindTextApplication::Call(this, handler);
}

int TForm1::ItemIndex(const QListView* list) {
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TForm1::WMDropFiles(const std::vector<std::string>& paths) {
  // Walked on a thread of its own; a run going on meanwhile searches the dropped files too.
  dropIntake_->Take(paths);
  setCursor(Qt::BusyCursor);  // taking the drop in; the window stays usable
  ShowStatus();
}

bool TForm1::Dropping() const { return dropIntake_->Busy(); }

bool TForm1::WorkerLeftRunning() const {
  return leftRunning_ || SThread::PlansLeftRunning() || SThread::ReadsLeftRunning();
}

void TForm1::DropsEnded(const std::vector<UnreadableFolder>& unreadable) {
  unsetCursor();
  if (!Searching()) outcome_ = DroppedStatus(listAItems_->Count());
  ShowStatus();
  if (!unreadable.empty()) ShowNoticeBox(UnreadableFoldersReport(unreadable));
}

void TForm1::Button1Click(QObject*) {
  if (listAItems_->Files()->Count() == 0) return;
  if (SA->text().isEmpty()) return;
  // A stopped worker still finishing its file counts as a run going on.
  if (Button4->isEnabled() || worker_) return;
  listBItems_->Clear();
  Button4->setEnabled(true);
  stopRequested_ = false;
  const bool utf8 = !RadioButton2->isChecked();
  sink_ = std::make_shared<WindowRunSink>(listBItems_->Files(), this);
  try {
    auto query = std::make_shared<const Query>(SA->text().toStdU16String(), utf8);
    runQuery_ = query;
    worker_ = std::make_unique<SThread>(false, std::move(query),
                                        SearchView{listAItems_->Files(), sink_});
  } catch (...) {
    sink_.reset();
    Button4->setEnabled(false);
    throw;
  }
  ShowStatus();
}

void TForm1::SAKeyPress(QObject*, char16_t& Key) {
  if (Key == 13) {
    Key = 0;
    Button1->click();
  }
}

void TForm1::Button2Click(QObject*) {
  listBItems_->Clear();
  if (!Searching() && !Dropping()) {
    outcome_.clear();  // it counted the results just cleared
    ShowStatus();
  }
}

void TForm1::Button3Click(QObject*) {
  // Drops still being walked are ended with the list: nothing they list stays in it.
  if (dropIntake_->Busy()) {
    dropIntake_->Cancel();
    unsetCursor();
  }
  if (Searching()) stopRequested_ = true;  // a cleared list ends the run
  listAItems_->Clear();
  listBItems_->Clear();
  outcome_.clear();
  ShowStatus();
}

void TForm1::Button4Click(QObject*) {
  Button4->setEnabled(false);
  if (worker_) {
    worker_->Stop(StopToken::Level::AfterFile);
    stopRequested_ = true;
    ShowStatus();
  }
}

void TForm1::LISTADblClick(QObject*) {
  OpenInDesktop(FileUrlOfPath(listAItems_->Item(ItemIndex(LISTA))));
}

void TForm1::LISTBDblClick(QObject*) {
  OpenInDesktop(FileUrlOfPath(listBItems_->Item(ItemIndex(LISTB))));
}

void TForm1::N2Click(QObject*) {
  const int index = ItemIndex(LISTB);
  if (index < 0) return;
  CopyToClipboard(ExtractFileName(listBItems_->Item(index)));
}

void TForm1::N4Click(QObject*) { CopyToClipboard(listBItems_->Item(ItemIndex(LISTB))); }

void TForm1::N6Click(QObject*) {
  CopyToClipboard(ExtractFilePath(listBItems_->Item(ItemIndex(LISTB))));
}

void TForm1::N8Click(QObject*) {
  ShowInFileManager(listBItems_->Item(ItemIndex(LISTB)));
}

void TForm1::ShowProgress(long long maximum, long long position) {
  const int top = ClampToInt(maximum);
  // The position may pass a maximum set before files were dropped during the run.
  JDT->SetProgress(top, std::min(ClampToInt(position), top));
}

void TForm1::SearchResultsGrew() { ShowRunSoFar(); }

void TForm1::SearchProgressed() { ShowRunSoFar(); }

void TForm1::ShowRunSoFar() {
  // At most once an interval: while the timer runs, the worker's announcements stay pending, so
  // it does not post again, and what it does meanwhile is shown when the timer ends.
  if (!sink_ || refreshTimer_->isActive()) return;
  Run([this] { RefreshRun(); });
  refreshTimer_->start();
}

void TForm1::RefreshRun() {
  if (!sink_) return;
  // Taken before the state is read: a change after this point is announced again.
  sink_->ResultsAnnounced();
  sink_->ProgressAnnounced();
  listBItems_->CatchUp();
  ShowProgress(sink_->Maximum(), sink_->Position());
  ShowStatus();
}

void TForm1::SearchEnded() {
  if (sink_) Run([this] { EndRun(); });
}

void TForm1::EndRun() {
  refreshTimer_->stop();
  listBItems_->CatchUp();
  ShowProgress(sink_->Maximum(), sink_->Position());
  Button4->setEnabled(false);
  const WindowRunSink::Report report = sink_->TakeReport();
  worker_->WaitFor();  // its last call was the one that announced the end
  const RunCounts counts = CountsSoFar();
  worker_.reset();
  sink_.reset();
  if (!report.failure.empty())
    outcome_ = FailedStatus(counts);
  else if (!stopRequested_)
    outcome_ = EndedStatus(counts);
  else  // a run ended by clearing the lists leaves nothing to count
    outcome_ = counts.listed > 0 ? StoppedStatus(counts) : QString();
  ShowStatus();
  if (!report.failure.empty()) {
    // A failure before any file was searched, in pattern mode, is the expression's.
    const bool pattern = runQuery_ && runQuery_->PatternMode() && counts.searched == 0;
    ShowExceptionBox((pattern ? kInvalidPatternLead : QString()) +
                     QString::fromStdString(report.failure));
  }
  if (report.skippedCount + report.undecidedCount + report.abandonedCount > 0)
    ShowNoticeBox(SkippedFilesReport(report));
}

RunCounts TForm1::CountsSoFar() const {
  RunCounts counts;
  if (sink_) counts.searched = sink_->Searched();
  counts.listed = static_cast<long long>(listAItems_->Files()->Count());
  counts.found = static_cast<long long>(listBItems_->Files()->Count());
  return counts;
}

QString TForm1::StatusText() const { return statusLine_->Status(); }

void TForm1::ShowStatus() {
  QString status = outcome_;
  if (sink_)
    status = stopRequested_ ? StoppingStatus(CountsSoFar()) : RunningStatus(CountsSoFar());
  else if (Dropping())
    status = DroppingStatus(static_cast<long long>(listAItems_->Files()->Count()));
  statusLine_->SetStatus(status);
  JDT->SetStatus(status);
}

void TForm1::StopWorker() {
  if (!worker_) return;
  sink_->Close();  // nothing reaches the window any more
  if (!worker_->Abandon(kAbandonWait)) leftRunning_ = true;
  worker_.reset();
  sink_.reset();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(event, this).empty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedPaths(event, this).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = DroppedPaths(event, this);
  if (paths.empty()) return;
  event->acceptProposedAction();
  Run([this, &paths] { WMDropFiles(paths); });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Escape stops a run from anywhere in the window, as the stop button does: no control of the
  // form takes the key for itself.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (Button4->isEnabled()) Button4->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!dropIntake_->Abandon(kAbandonWait)) leftRunning_ = true;
  StopWorker();
  QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == SA && type == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1) return false;
    char16_t key = text.front().unicode();
    Run([this, &key] { SAKeyPress(SA, key); });
    return key == 0;  // taken: not inserted
  }
  if (watched == LISTB && type == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    // The selected result, or the current row when none is selected (as after tabbing in); with
    // neither there is nothing to copy, and no error either.
    const int row = ItemIndex(LISTB) >= 0 ? ItemIndex(LISTB) : LISTB->currentIndex().row();
    if (row >= 0) Run([this, row] { CopyFileToClipboard(listBItems_->Item(row)); });
    return true;
  }
  if ((watched == LISTA || watched == LISTB) && type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter opens the selected file, as a double-click does; with none selected it does nothing.
    if (enter && key->modifiers() == Qt::NoModifier) {
      auto* list = static_cast<QListView*>(watched);
      if (ItemIndex(list) < 0) return false;
      if (list == LISTA)
        Run([this] { LISTADblClick(LISTA); });
      else
        Run([this] { LISTBDblClick(LISTB); });
      return true;
    }
    // Shift+F10 opens the popup as the Menu key does: at the current row, on the selection.
    if (watched == LISTB && key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
      const QPoint at = LISTB->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, LISTB->mapToGlobal(at));
      QCoreApplication::sendEvent(LISTB, &menu);
      return true;
    }
  }
  // The popup acts on the selected result, so a right-click on a result selects it first; one
  // on the empty part leaves the selection as it is (the view itself would clear it).
  if (watched == LISTB->viewport() && type == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    const QModelIndex row = LISTB->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (row.isValid()) LISTB->setCurrentIndex(row);
    return true;
  }
  if (type == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == LISTA->viewport()) Run([this] { LISTADblClick(LISTA); });
    if (watched == LISTB->viewport()) Run([this] { LISTBDblClick(LISTB); });
  }
  return QWidget::eventFilter(watched, event);
}
