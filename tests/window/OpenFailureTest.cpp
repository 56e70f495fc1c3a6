// What the user is told when the desktop cannot open a file or a folder, and where notices show.
// Offscreen Qt has no desktop to open anything with: with no handler of the test's own,
// QDesktopServices says so, as a desktop without a program for the file would. (xdg-open's own
// failures are XdgOpenTest's, on an X server.)
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/FindTextApplication.h"
#include "tests/window/WindowTest.h"

class OpenFailureTest : public WindowTest {
 protected:
  std::string FindOne() {
    const std::string path = Write("a/b c.txt", "a needle in it");
    Drop({path});
    Start(QStringLiteral("needle"));
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ListB(), std::vector<std::string>{path});
    return path;
  }
};

TEST_F(OpenFailureTest, AFileOrFolderTheDesktopCannotOpenIsReported) {
  const std::string path = FindOne();
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  SelectResult(0);
  const QPoint row = form->LISTB->visualRect(form->LISTBItems()->index(0)).center();
  QTest::mouseDClick(form->LISTB->viewport(), Qt::LeftButton, {}, row);
  form->N8->trigger();

  const QString shown = QFile::decodeName(path.c_str());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, FindTextApplication::kTitle);
  EXPECT_EQ(boxes[0].text, QStringLiteral("无法打开文件：\n") + shown +
                               QStringLiteral("：桌面没有能打开它的程序"));
  EXPECT_EQ(boxes[1].text, QStringLiteral("无法打开文件夹：\n") +
                               shown.left(shown.lastIndexOf(u'/') + 1) +
                               QStringLiteral("：桌面没有能打开它的程序"));
}

TEST_F(OpenFailureTest, ANoticeIsCentredOverTheWindowAlsoWhenAnotherIsActive) {
  SetMessageReporter({});  // the real boxes
  form->move(10, 10);
  QWidget other;
  other.setGeometry(520, 400, 200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

  QPoint boxCentre;
  QWidget* boxParent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    boxCentre = box->frameGeometry().center();
    boxParent = box->parentWidget();
    box->accept();
  });
  ShowNoticeBox(QStringLiteral("有 1 个文件无法读取，未被搜索："));
  EXPECT_EQ(boxParent, form.get());
  const QPoint offset = boxCentre - form->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 40) << boxCentre.x() << "," << boxCentre.y();
}
