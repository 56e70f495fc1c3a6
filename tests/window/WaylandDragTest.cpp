// The window on Wayland with a real compositor's pointer and keyboard: maximized, it takes the
// file that a stand-in file manager drags onto it and searches it; the result's popup (to the
// clipboard) and a double-click follow. ctest runs it under
// weston on the virtual X server (on-wayland.sh), where xdotool moves the X pointer that weston
// hands to its clients as theirs. Elsewhere it is skipped.
#include <QClipboard>
#include <QMouseEvent>
#include <QProcess>
#include <optional>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include "tests/window/WindowTest.h"

namespace {

// The weston output that on-wayland.sh starts, at the virtual screen's top left corner.
const QSize kOutput(1000, 700);
// The source's window, as FileDragSource makes it.
const QSize kSourceSize(200, 150);

// Notes where in the window the pointer last moved.
class PointerInWindow : public QObject {
 public:
  std::optional<QPoint> at;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove)
      at = static_cast<QMouseEvent*>(event)->position().toPoint();
    return false;
  }
};

}  // namespace

class WaylandDragTest : public WindowTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("wayland"))
      GTEST_SKIP() << "needs a Wayland compositor with a pointer (ctest's WindowTests.OnWayland)";
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool_.isEmpty()) << "xdotool is not installed";
    WindowTest::SetUp();
  }
  void TearDown() override {
    if (source_.state() != QProcess::NotRunning) {
      source_.kill();
      source_.waitForFinished();
    }
    WindowTest::TearDown();
  }

  void Pointer(const QStringList& actions) {
    ASSERT_EQ(QProcess::execute(xdotool_, actions), 0) << qPrintable(actions.join(u' '));
  }
  // The lines the source has written since the last call.
  QStringList SourceSays() {
    said_ += QString::fromUtf8(source_.readAllStandardOutput());
    const qsizetype end = said_.lastIndexOf(u'\n');
    if (end < 0) return {};
    const QStringList lines = said_.left(end).split(u'\n');
    said_.remove(0, end + 1);
    return lines;
  }
  // Moves the pointer, then listens until the source has been quiet for a while: where it last
  // saw the pointer in its window, if it saw it there. The source says nothing of a pointer
  // outside its window, and nothing is left over from an earlier move.
  std::optional<QPoint> MovePointerTo(const QPoint& to) {
    Pointer({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    std::optional<QPoint> last;
    for (int quiet = 0; quiet < 3;) {
      QTest::qWait(50);
      bool heard = false;
      for (const QString& line : SourceSays()) {
        const QStringList words = line.split(u' ');
        if (words.size() == 3 && words[0] == QStringLiteral("at")) {
          last = QPoint(words[1].toInt(), words[2].toInt());
          heard = true;
        }
      }
      quiet = heard ? 0 : quiet + 1;
    }
    return last;
  }
  // Where on the screen the source's window lies: the pointer is moved over the screen until
  // the source says where in its window the pointer is, and then to the centre this gives.
  std::optional<QRect> FindSource() {
    for (int y = 50; y < kOutput.height(); y += 120) {
      for (int x = 50; x < kOutput.width(); x += 150) {
        std::optional<QPoint> at = MovePointerTo(QPoint(x, y));
        if (!at) continue;
        const QRect found(QPoint(x, y) - *at, kSourceSize);
        if (MovePointerTo(found.center()) == found.center() - found.topLeft()) return found;
      }
    }
    return std::nullopt;
  }

  QProcess source_;
  QString xdotool_;

 private:
  QString said_;
};

TEST_F(WaylandDragTest, ADraggedFileIsSearchedAndItsResultCopiedAndOpened) {
  const std::string path = Write("dragged/a file.txt", "a needle in it");
  // Maximized from its first showing: made so later, the compositor may meet a frame of the
  // old size after it has configured the new one, and end the connection.
  form = std::make_unique<TForm1>();
  form->showMaximized();
  ASSERT_TRUE(WaitFor([this] { return form->width() > 600; }));
  QTest::qWait(200);

  source_.start(QStringLiteral(FILE_DRAG_SOURCE), {QFile::decodeName(path.c_str())});
  ASSERT_TRUE(WaitFor([this] { return SourceSays().contains(QStringLiteral("ready")); }));
  QTest::qWait(300);
  const std::optional<QRect> source = FindSource();
  ASSERT_TRUE(source) << "the pointer never met the source's window";

  // A point of the window well away from the source (which lies above it).
  QPoint target;
  for (const QPoint corner : {QPoint(80, kOutput.height() - 80), QPoint(kOutput.width() - 80, kOutput.height() - 80),
                              QPoint(80, 150), QPoint(kOutput.width() - 80, 150)}) {
    if (!source->adjusted(-40, -40, 40, 40).contains(corner)) {
      target = corner;
      break;
    }
  }
  const QPoint from = source->center();
  QStringList drag = {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"),
                      QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3")};
  for (int step = 1; step <= 10; ++step) {
    const QPoint at = from + (target - from) * step / 10;
    drag << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
         << QString::number(at.x()) << QString::number(at.y());
  }
  drag << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
       << QStringLiteral("1");
  QProcess pointer;
  pointer.start(xdotool_, drag);
  ASSERT_TRUE(WaitFor([&] { return pointer.state() == QProcess::NotRunning; }));
  ASSERT_TRUE(QTest::qWaitFor([this] { return form->LISTAItems()->Count() > 0; }, 15000))
      << "nothing was dropped from " << from.x() << "," << from.y() << " to " << target.x() << ","
      << target.y() << "; the source said: " << qPrintable(SourceSays().join(u'|'));
  EXPECT_EQ(ListA(), std::vector<std::string>{path});

  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(ListB(), std::vector<std::string>{path});

  // The result, with the same pointer and keyboard: first the window's place on the screen,
  // from where the pointer, moved over it, meets it.
  source_.kill();
  source_.waitForFinished();
  PointerInWindow seen;
  form->windowHandle()->installEventFilter(&seen);
  Pointer({QStringLiteral("mousemove"), QString::number(target.x() + 1), QString::number(target.y() + 1)});
  ASSERT_TRUE(WaitFor([&] { return seen.at.has_value(); }));
  const QPoint origin = target + QPoint(1, 1) - *seen.at;
  const QRect row = form->LISTB->visualRect(form->LISTBItems()->index(0));
  const QPoint onRow = origin + form->LISTB->viewport()->mapTo(form.get(), row.center());
  const QStringList toRow = {QStringLiteral("mousemove"), QString::number(onRow.x()),
                             QString::number(onRow.y())};

  // A right-click opens the popup on the row; its second command copies the full path.
  QGuiApplication::clipboard()->clear();
  Pointer(toRow + QStringList{QStringLiteral("click"), QStringLiteral("3")});
  ASSERT_TRUE(WaitFor([this] { return form->PopupMenu1->isVisible(); }));
  QTest::qWait(200);
  Pointer({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  EXPECT_TRUE(WaitFor([&] {
    return QGuiApplication::clipboard()->text() == QFile::decodeName(path.c_str());
  })) << qPrintable(QGuiApplication::clipboard()->text());

  // A double-click opens it, once the popup has gone (a click while it is up only closes it).
  ASSERT_TRUE(WaitFor([this] { return !form->PopupMenu1->isVisible(); }));
  QTest::qWait(300);
  Pointer(toRow + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                              QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
  ASSERT_TRUE(WaitFor([this] { return !opened.urls.empty(); }));
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
  EXPECT_TRUE(boxes.empty());
}
