#include "ui/ResultPreview.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMetaObject>
#include <QToolTip>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/FileListModel.h"
#include "search/read/MatchPreview.h"
#include "search/Query.h"

const QString ResultPreview::kReading = QStringLiteral("读取中……");
const QString ResultPreview::kNoMatchNow = QStringLiteral("文件中现在没有查找的文字");
const QString ResultPreview::kReadsAsUtf8 =
    QStringLiteral("此文件是 UTF-8 编码，按 Ansi 编码读取时显示为乱码；选“UTF8编码”再查找即可正常显示");

struct ResultPreview::Request {
  quint64 id;
  std::string path;
  std::shared_ptr<const Query> query;
};

// Between the window and the reading thread. Only the newest request waits: a pointer that
// moves over many rows leaves one read running and one waiting, never a queue.
struct ResultPreview::Shared {
  std::mutex mutex;
  ResultPreview* receiver;  // null once the preview has gone
  std::optional<Request> waiting;
  bool serving = false;
  // The last answer, taken by the window: the call that announces it carries no data.
  quint64 answeredId = 0;
  QString answer;
};

namespace {

// A long line is shown cut around its match: a few words before it, and about a tooltip's width.
constexpr PreviewShape kPreviewShape{40, 160};

QString Escaped(const std::u16string& text) { return QString::fromStdU16String(text).toHtmlEscaped(); }

// "第 N 行：" and the line, the match in bold, all of it shown as plain text would be.
QString PreviewLine(const MatchPreview& preview) {
  const std::u16string& line = preview.line;
  QString html = QStringLiteral("第 %1 行：").arg(preview.lineNumber);
  if (preview.cutBefore) html += u'…';
  html += Escaped(line.substr(0, preview.matchStart)) + QStringLiteral("<b><u>") +
          Escaped(line.substr(preview.matchStart, preview.matchLength)) +
          QStringLiteral("</u></b>") + Escaped(line.substr(preview.matchStart + preview.matchLength));
  if (preview.cutAfter) html += u'…';
  return html;
}

QString Tip(const QString& pathTip, const QString& lineHtml) {
  return pathTip + QStringLiteral("<p style='white-space:pre'>") + lineHtml + QStringLiteral("</p>");
}

}  // namespace

ResultPreview::ResultPreview(QListView* list, FileListModel* results,
                             std::function<std::shared_ptr<const Query>()> search)
    : QObject(list), list_(list), viewport_(list->viewport()), results_(results),
      search_(std::move(search)),
      shared_(std::make_shared<Shared>()) {
  shared_->receiver = this;
  list_->installEventFilter(this);
  viewport_->installEventFilter(this);
}

ResultPreview::~ResultPreview() {
  // A read in progress ends on its own and finds no one to tell.
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->receiver = nullptr;
  shared_->waiting.reset();
}

void ResultPreview::Show(int row, const QPoint& globalPos) {
  const QModelIndex index = results_->index(row);
  if (!index.isValid()) return;
  row_ = row;
  at_ = globalPos;
  pathTip_ = index.data(Qt::ToolTipRole).toString();
  std::shared_ptr<const Query> query = search_();
  if (!query) {
    QToolTip::showText(at_, pathTip_, list_->viewport(), list_->visualRect(index));
    return;
  }
  QToolTip::showText(at_, Tip(pathTip_, kReading.toHtmlEscaped()), list_->viewport(),
                     list_->visualRect(index));
  std::string path;
  try {
    path = results_->Item(row);
  } catch (const std::exception&) {
    return;  // called from event code, which lets nothing through
  }
  Request request{++lastId_, std::move(path), std::move(query)};
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->waiting = std::move(request);
  if (!shared_->serving) {
    shared_->serving = true;
    std::thread(Serve, shared_).detach();
  }
}

void ResultPreview::Serve(std::shared_ptr<Shared> shared) {
  for (;;) {
    Request request;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (!shared->waiting) {
        shared->serving = false;
        return;
      }
      request = std::move(*shared->waiting);
      shared->waiting.reset();
    }
    QString line;
    try {
      const auto preview = PreviewMatch(request.path, *request.query, kPreviewShape);
      line = preview ? PreviewLine(*preview) : kNoMatchNow.toHtmlEscaped();
      if (preview && preview->readsAsUtf8)
        line += QStringLiteral("</p><p>") + kReadsAsUtf8.toHtmlEscaped();
    } catch (const std::exception&) {
      line = kNoMatchNow.toHtmlEscaped();
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->answeredId = request.id;
    shared->answer = std::move(line);
    if (shared->receiver) QMetaObject::invokeMethod(shared->receiver, "Ready", Qt::QueuedConnection);
  }
}

void ResultPreview::Ready() {
  QString line;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Only the newest request's answer, and only while its tooltip is still up.
    if (shared_->answeredId != lastId_ || !QToolTip::isVisible()) return;
    line = std::move(shared_->answer);
    shared_->answer = QString();
  }
  const QModelIndex index = results_->index(row_);
  if (!index.isValid()) return;
  QToolTip::showText(at_, Tip(pathTip_, line), list_->viewport(), list_->visualRect(index));
}

bool ResultPreview::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address alone: events also come while the list is being destroyed.
  if (watched == viewport_ && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = list_->indexAt(help->pos());
    if (!index.isValid()) return false;
    Show(index.row(), help->globalPos());
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QModelIndex current = list_->currentIndex();
    if ((key == Qt::Key_F2 || key == Qt::Key_Space) && current.isValid())
      Show(current.row(), list_->viewport()->mapToGlobal(list_->visualRect(current).bottomLeft()));
    return key == Qt::Key_F2;  // Space still selects the row
  }
  return QObject::eventFilter(watched, event);
}
