// The window as a person lives in it: drags that stay inside it, tooltips, the popup's end
// separators, the notice of skipped files, keyboard copying and clicking, the clipboard's forms,
// accessible names, the result preview, long search texts and plain-text message boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "ui/FindTextApplication.h"
#include "ui/PathUrl.h"
#include "ui/ResultPreview.h"
#include "tests/window/WindowTest.h"

namespace {

// One message as the reporter receives it. The icon is kept because it tells a notice (Warning)
// from an error (Critical).
struct ShownMessage {
  QMessageBox::Icon icon;
  QString caption, text;
};

// Renders HTML to the text a user reads. Escaped characters come back as themselves, so a tooltip
// can be compared with a plain path.
QString PlainOf(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

// Compares as bytes and not as QString, because several tests use names that are not valid UTF-8.
std::string PathOfUrl(const QUrl& url) {
  std::string path;
  PathOfFileUrl(url, path);
  return path;
}

}  // namespace

// Messages are collected in a vector instead of being shown, since a modal box would hold up the
// test until someone answered it. Run takes a search from cleared lists to its end, and Hover asks
// a row for its tooltip.
class LivedInTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, so that nothing it does can replace the reporter installed
    // here.
    WindowTest::SetUp();
    SetMessageReporter([this](QMessageBox::Icon icon, const QString& caption, const QString& text) {
      messages.push_back({icon, caption, text});
    });
  }

  void Run(const QString& text, const std::vector<std::string>& paths) {
    // Clears what an earlier run left, so that a test can call Run in a loop and still find only
    // its own rows.
    form->Button3->click();
    Drop(paths);
    Start(text);
    // A fatal failure returns from Run alone; the calling test carries on with its next line.
    ASSERT_TRUE(WaitForRunEnd());
  }

  void Hover(QListView* list, int row) {
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    // Sends the tooltip request straight to the viewport, where item views handle it, instead of
    // moving the mouse and waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
  }

  std::vector<ShownMessage> messages;
};

TEST_F(LivedInTest, ADragThatStartsInTheWindowTakesNoItems) {
  const std::string path = Write("a.txt", "needle");
  Run(QStringLiteral("needle"), {path});
  // What a result dragged from LISTB carries, ending over the window.
  for (const FileListModel* model : {form->LISTAItems(), form->LISTBItems()}) {
    // The events only borrow this data, so it has to outlive both of them.
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(0)}));
    ASSERT_TRUE(mime);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the enter event was refused, so the drop handler has to turn the data down by
    // itself and cannot rely on the earlier refusal.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
  }
  EXPECT_EQ(ListA(), std::vector<std::string>{path});
  Drop({path});  // the desktop's drops are still taken
  // The same path a second time makes a second row: LISTA keeps duplicates.
  EXPECT_EQ(ListA(), (std::vector<std::string>{path, path}));
}

TEST_F(LivedInTest, EachRowShowsItsFullPathAsItsTooltip) {
  // The long folder makes the path wider than the list, and the tag and ampersand would vanish or
  // change if the tooltip did not escape them. The slash in the closing tag also splits the name,
  // so the file is "b> & y.txt" in a folder of its own.
  const std::string path = Write(std::string(150, 'd') + "/<b>x</b> & y.txt", "needle");
  Run(QStringLiteral("needle"), {path});
  const QString shown = QFile::decodeName(path.c_str());
  for (const FileListModel* model : {form->LISTAItems(), form->LISTBItems()}) {
    EXPECT_EQ(model->index(0).data().toString(), shown);  // the row itself as designed
    EXPECT_EQ(PlainOf(model->index(0).data(Qt::ToolTipRole).toString()), shown);
  }
  Hover(form->LISTA, 0);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(PlainOf(QToolTip::text()), shown);
  QToolTip::hideText();
}

TEST_F(LivedInTest, ThePopupShowsItsFirstAndLastSeparators) {
  // QMenu drops separators at its ends unless separatorsCollapsible is turned off, and a dropped
  // one has an empty geometry. The height checks below catch that, and the top checks show that
  // the separators lie outside the first and last commands.
  form->PopupMenu1->popup(form->LISTB->mapToGlobal(QPoint(10, 10)));
  // The actions have their final geometry only once the menu has been laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->PopupMenu1));
  const QRect first = form->PopupMenu1->actionGeometry(form->N1);
  const QRect last = form->PopupMenu1->actionGeometry(form->N9);
  EXPECT_GT(first.height(), 0);
  EXPECT_GT(last.height(), 0);
  EXPECT_LT(first.top(), form->PopupMenu1->actionGeometry(form->N2).top());
  EXPECT_GT(last.top(), form->PopupMenu1->actionGeometry(form->N8).top());
  form->PopupMenu1->hide();
}

TEST_F(LivedInTest, SkippedFilesAreANoticeInTheUsersLanguage) {
  const char* language = std::getenv("LANGUAGE");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string before = language ? language : "";
  setenv("LANGUAGE", "zh_CN", 1);
  // glibc reads LANGUAGE only outside the C locale, which is where a minimal system starts; a
  // user's session has a UTF-8 locale.
  const std::string messagesBefore = std::setlocale(LC_MESSAGES, nullptr);
  // Held as strings because a later setlocale call may overwrite the buffer it returned.
  const std::string ctypeBefore = std::setlocale(LC_CTYPE, nullptr);
  if (messagesBefore == "C" || messagesBefore == "POSIX") {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  // Taken under the same locale settings as the run, so the expected text matches whether or not
  // the system has the translation.
  const QString noSuchFile = QString::fromUtf8(std::strerror(ENOENT));
  const std::string gone = Write("gone.txt", "x");
  const std::string fifo = PathOf("fifo");
  // A FIFO exists and can be opened, but opening one for reading blocks until a writer comes. It
  // has to be reported as not a regular file without the run hanging on it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  form->Button3->click();
  Drop({gone, fifo});
  // Removed after the drop and before the start, so the list accepts the file and the run is what
  // finds it missing.
  ASSERT_EQ(unlink(gone.c_str()), 0);
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  // Put back before the message checks, since a fatal failure there would leave the test with the
  // settings still changed for those that follow.
  setenv("LANGUAGE", before.c_str(), 1);
  std::setlocale(LC_MESSAGES, messagesBefore.c_str());
  std::setlocale(LC_CTYPE, ctypeBefore.c_str());

  // Both files share one notice: the count first, then a line per file in list order with a
  // full-width colon before the reason, and no line break at the end.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(messages[0].caption, FindTextApplication::kTitle);
  EXPECT_EQ(messages[0].text, QStringLiteral("有 2 个文件无法读取，未被搜索：\n") +
                                  QFile::decodeName(gone.c_str()) + u'：' + noSuchFile + u'\n' +
                                  QFile::decodeName(fifo.c_str()) + QStringLiteral("：不是普通文件"));
  // Reached after the notice itself has been checked, so a system without the translation skips
  // just the wording of the last comparison.
  if (noSuchFile == QStringLiteral("No such file or directory"))
    GTEST_SKIP() << "the system has no Chinese messages (libc-l10n)";
  EXPECT_EQ(noSuchFile, QStringLiteral("没有那个文件或目录"));
}

TEST_F(LivedInTest, CtrlCCopiesTheCurrentRowWhenNoneIsSelected) {
  const std::string path = Write("a/b.txt", "needle");
  Run(QStringLiteral("needle"), {path});
  // NoUpdate moves the current row without selecting it, the state in which Ctrl+C and the popup
  // commands differ.
  form->LISTB->selectionModel()->setCurrentIndex(form->LISTBItems()->index(0),
                                                 QItemSelectionModel::NoUpdate);
  ASSERT_EQ(form->LISTB->selectionModel()->selectedRows().size(), 0);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form->LISTB, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QFile::decodeName(path.c_str()));
  form->N4->trigger();  // the popup still acts on the selection only
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, QStringLiteral("List index out of bounds (-1)"));
}

// QPushButton answers Enter by itself only as a default or auto-default button; Space is its usual
// key. Both the main Enter key and the keypad's are tried.
TEST_F(LivedInTest, EnterOnAFocusedButtonClicksIt) {
  for (QPushButton* button : {form->Button1, form->Button2, form->Button3, form->Button4}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(qPrintable(button->objectName()));
      // A disabled button takes neither focus nor keys. Button4 starts disabled, and its own click
      // disables it again, so this is needed for each key and not just once.
      button->setEnabled(true);
      button->setFocus();
      QSignalSpy clicked(button, &QPushButton::clicked);
      QTest::keyClick(button, key);
      EXPECT_EQ(clicked.count(), 1);
    }
  }
  EXPECT_FALSE(form->Button4->isEnabled());  // its click ran the stop command
}

TEST_F(LivedInTest, TheCopyCommandsPutTextAloneAndCtrlCTheFileBesideIt) {
  ASSERT_EQ(mkdir(PathOf("\xff\xfe").c_str(), 0700), 0);
  const std::string path = Write("\xff\xfe/n\xe9.txt", "needle");  // neither name is UTF-8
  Run(QStringLiteral("needle"), {path});
  ASSERT_EQ(ListB(), std::vector<std::string>{path});
  // Keeps the closing slash, as N6 copies it: a path ending in "x/n.txt" gives a folder ending in
  // "x/".
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  SelectResult(0);
  const struct {
    QAction* command;
    QString text;
  } cases[] = {
      {form->N2, QFile::decodeName("n\xe9.txt")},
      {form->N4, QFile::decodeName(path.c_str())},
      {form->N6, QFile::decodeName(folder.c_str())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.command->objectName()));
    QGuiApplication::clipboard()->clear();
    c.command->trigger();
    // The clipboard owns this object and replaces it with each copy, so it is fetched again in
    // every pass.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), c.text);
    // Text alone: on Wayland it is offered as text/plain and text/plain;charset=utf-8.
    for (const QString& format : mime->formats())
      EXPECT_TRUE(format.startsWith(QLatin1String("text/plain"))) << qPrintable(format);
    // With a URL present, a paste into a file manager would copy the file instead of giving the
    // text.
    EXPECT_FALSE(mime->hasUrls());
  }

  // Ctrl+C copies the file: its path, and its URL as file managers and browsers take it.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form->LISTB, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  EXPECT_EQ(mime->text(), QFile::decodeName(path.c_str()));
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(PathOfUrl(mime->urls()[0]), path);
  ASSERT_TRUE(mime->hasFormat(QStringLiteral("text/x-moz-url")));
  const QByteArray moz = mime->data(QStringLiteral("text/x-moz-url"));
  // This format is UTF-16, two bytes to a character unit, hence the halved size. It holds the URL,
  // a line break and the title.
  const QString mozText(reinterpret_cast<const QChar*>(moz.constData()), moz.size() / 2);
  const QStringList mozLines = mozText.split(u'\n');
  ASSERT_EQ(mozLines.size(), 2);
  // StrictMode makes a badly encoded URL invalid, where the tolerant default would try to repair
  // it and hide the mistake.
  EXPECT_EQ(PathOfUrl(QUrl(mozLines[0], QUrl::StrictMode)), path);
  EXPECT_EQ(mozLines[1], QFile::decodeName("n\xe9.txt"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(LivedInTest, ControlsHaveAccessibleNamesAndTheBarReportsIOfN) {
  const std::pair<QWidget*, const char*> names[] = {
      {form->LISTA, "等待查找的文件"}, {form->LISTB, "包含字串的文件"}, {form->SA, "查找字符"},
      {form->JDT, "查找进度"},         {form->Button1, "开始查找"},     {form->Button2, "清空结果"},
      {form->Button3, "清空所有"},     {form->Button4, "停止搜索"},
  };
  for (const auto& [widget, name] : names) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // Fatal, because the interface is used through this pointer on the next lines.
    ASSERT_TRUE(accessible) << qPrintable(widget->objectName());
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(name));
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
  }
  // 3 of 10 would read as 30% in a plain percentage; the expected value shows the count and the
  // total instead.
  form->JDT->setMaximum(10);
  form->JDT->setValue(3);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->JDT)->text(QAccessible::Value),
            QStringLiteral("3 / 10"));
}

TEST_F(LivedInTest, APreviewShowsTheFirstMatchingLineAsTheFileHoldsItNow) {
  const struct {
    const char* name;
    bool utf8;
    QString text;
    std::string content, changedTo;  // changedTo: rewritten after the run, unless empty
    QString line;                    // the tooltip's last line, as plain text
    const char* marked;
  } cases[] = {
      {"plain, ANSI", false, QStringLiteral("needle"), "one\r\ntwo <NEEDLE> & 3\r\n", "",
       QStringLiteral("第 2 行：two <NEEDLE> & 3"), "<b><u>NEEDLE</u></b>"},
      {"plain, UTF-8", true, QStringLiteral("中文"), "a\nb\n\xe4\xb8\xad\xe6\x96\x87!", "",
       QStringLiteral("第 3 行：中文!"), "<b><u>中文</u></b>"},
      {"pattern", false, QStringLiteral("ne*dle"), "x\nndle", "", QStringLiteral("第 2 行：ndle"),
       "<b><u>ndle</u></b>"},
      {"changed", false, QStringLiteral("needle"), "needle", "1\n2\n3 needle",
       QStringLiteral("第 3 行：3 needle"), "<b><u>needle</u></b>"},
      {"no longer matching", false, QStringLiteral("needle"), "needle", "gone", ResultPreview::kNoMatchNow,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("p.txt", c.content);
    form->RadioButton1->setChecked(c.utf8);
    form->RadioButton2->setChecked(!c.utf8);
    Run(c.text, {path});
    ASSERT_EQ(ListB().size(), 1u);
    // Rewritten between the run and the hover, so the preview can only pass by reading the file
    // again and not by remembering the run's match.
    if (!c.changedTo.empty()) Write("p.txt", c.changedTo);
    Hover(form->LISTB, 0);
    EXPECT_TRUE(PlainOf(QToolTip::text()).startsWith(QFile::decodeName(path.c_str())));
    // The path is there as soon as the tooltip opens, but the matching line may arrive later, so
    // it is waited for.
    ASSERT_TRUE(WaitFor([&] { return PlainOf(QToolTip::text()).endsWith(c.line); }))
        << qPrintable(QToolTip::text());
    if (c.marked) {
      EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(c.marked)));
    }
    QToolTip::hideText();
    QTest::qWait(0);
  }
  // F2 on the current row, without the mouse.
  form->LISTB->setFocus();
  // The row is the one from the last case, whose file now holds "gone", so F2 must end in the
  // no-match text.
  form->LISTB->setCurrentIndex(form->LISTBItems()->index(0));
  QTest::keyClick(form->LISTB, Qt::Key_F2);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(WaitFor([] { return PlainOf(QToolTip::text()).endsWith(ResultPreview::kNoMatchNow); }));
  QToolTip::hideText();
}

TEST_F(LivedInTest, ASearchTextOfAnyLengthReachesTheRunWhole) {
  const QString text(40000, u'x');
  // 32767 is QLineEdit's default maximum length. Were the text cut there, this file would match as
  // well, and the result list would hold two files instead of one.
  const std::string shorter = Write("short.txt", std::string(32767, 'x'));
  const std::string whole = Write("whole.txt", std::string(40000, 'x'));
  form->SA->setText(text);
  EXPECT_EQ(form->SA->text().size(), 40000);
  Run(text, {shorter, whole});
  EXPECT_EQ(ListB(), std::vector<std::string>{whole});
}

TEST_F(LivedInTest, MessageBoxesShowTheirTextAsPlainText) {
  SetMessageReporter({});  // the real boxes
  QString shownText;
  // Starts with values that differ from the expected ones, so the checks fail if no box ever
  // appears.
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer answer;
  // A modal box runs its own event loop inside Run, which does not return until the box is closed.
  // The timer fires within that loop, notes what the box shows and accepts it, so it has to be
  // started before Run.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      format = box->textFormat();
      icon = box->icon();
      box->accept();
    }
  });
  answer.start(10);
  // The leading star has nothing to repeat, so the pattern is invalid and the error box quotes it.
  // With Qt's default AutoText, the heading tag could turn the message into rich text and
  // disappear from view.
  Run(QStringLiteral("*<h1>BIG"), {Write("a.txt", "x")});
  answer.stop();
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_TRUE(shownText.contains(QStringLiteral("*<h1>BIG"))) << qPrintable(shownText);

  // The notice for skipped files uses the Warning icon, so that kind of box is built here directly
  // and checked without being shown.
  std::unique_ptr<QMessageBox> notice(
      NewMessageBox(QMessageBox::Warning, FindTextApplication::kTitle, QStringLiteral("<table>x")));
  EXPECT_EQ(notice->textFormat(), Qt::PlainText);
  EXPECT_EQ(notice->standardButtons(), QMessageBox::Ok);
}
