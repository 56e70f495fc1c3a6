/*
 * Drives a real window through synthetic Qt events and reads back what it lists and reports. Setup
 * turns the exception reporter and the desktop's file URL handler towards the fixture's own
 * members, and teardown undoes both once the window is gone. Drops and runs go on after their
 * events return, so the waits keep the event loop turning until the window's flags, or the
 * counters of SThread and DropWalk, show the work has ended.
 */
#include "tests/window/WindowTest.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "search/SThread.h"
#include "search/walk/DropWalk.h"
#include "ui/PathUrl.h"

namespace {

constexpr int kTimeoutMs = 120000;

}  // namespace

void WindowTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  // Installed before the window is made, so a report during its construction is caught too. The
  // lambda holds this fixture, so it must be replaced before the fixture dies.
  previousReporter_ = SetExceptionReporter(
      [this](const QString& caption, const QString& text) { boxes.push_back({caption, text}); });
  // Qt finds the slot by this string at run time; renaming OpenedUrls::open would still compile.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
  form = std::make_unique<TForm1>();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown() {
  // The window goes first, while its files, the reporter and the URL handler are still there for
  // it.
  form.reset();
  // QTemporaryDir cannot remove names that are not UTF-8.
  std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString());
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  SetExceptionReporter(std::move(previousReporter_));
}

// An empty name gives the folder itself with a trailing slash, which tests use to drop the whole
// folder.
std::string WindowTest::PathOf(const std::string& name) const {
  return QFile::encodeName(dir.path()).toStdString() + "/" + name;
}

std::string WindowTest::Write(const std::string& name, const std::string& content) {
  const std::string path = PathOf(name);
  QDir().mkpath(QFileInfo(QFile::decodeName(path.c_str())).path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

const std::string& WindowTest::BigFile() {
  static QTemporaryDir bigDir;
  static const std::string path = [] {
    const std::string file = QFile::encodeName(bigDir.path()).toStdString() + "/big.txt";
    std::string line;
    while (line.size() < (1 << 20)) line += "the quick brown fox jumps over the lazy dog\n";
    std::ofstream out(file, std::ios::binary);
    // The 44-byte sentence repeats until it reaches 1 MiB, at 23,832 copies or 1,048,608 bytes;
    // 128 of these blocks make 134,221,824 bytes.
    for (int i = 0; i < 128; ++i) out << line;
    return file;
  }();
  return path;
}

void WindowTest::Drop(const std::vector<std::string>& paths) {
  DropAndGoOn(paths);
  ASSERT_TRUE(WaitFor([this] { return !form->Dropping(); })) << "the drop was not taken in";
}

void WindowTest::DropAndGoOn(const std::vector<std::string>& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(FileUrlOfPath(path));
  mime.setUrls(urls);
  // As a drag does: the window takes the drag in, then the drop.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so acceptance can be read at once. The MIME data dies
  // with this function, even if the walk is still going on.
  QCoreApplication::sendEvent(form.get(), &drop);
  ASSERT_TRUE(drop.isAccepted());
}

void WindowTest::Start(const QString& text) {
  form->SA->setText(text);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
}

bool WindowTest::WaitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kTimeoutMs);
}

bool WindowTest::WaitForWhatWasLetGo() {
  return WaitFor([] {
    return SThread::RunsLeftRunning() == 0 && !SThread::PlansLeftRunning() &&
           DropWalk::WalksLeftRunning() == 0;
  });
}

bool WindowTest::WaitForRunEnd() {
  return WaitFor([this] { return !form->Searching(); });
}

std::vector<std::string> WindowTest::Items(const FileListModel* model) {
  std::vector<std::string> items;
  for (int i = 0; i < model->Count(); ++i) items.push_back(model->Item(i));
  return items;
}

void WindowTest::SelectResult(int row) {
  form->LISTB->setCurrentIndex(form->LISTBItems()->index(row));
}

void WindowTest::ExpectIdle() const {
  EXPECT_FALSE(form->Searching());
  EXPECT_EQ(form->JDT->value(), 0);
  EXPECT_EQ(form->JDT->maximum(), 0);
  EXPECT_FALSE(form->Button4->isEnabled());
}
