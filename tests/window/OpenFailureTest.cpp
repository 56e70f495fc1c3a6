// What the user is told when the desktop cannot open a file or a folder.
// Offscreen Qt has no desktop to open anything with: with no handler of the test's own,
// QDesktopServices says so, as a desktop without a program for the file would. (xdg-open's own
// failures are XdgOpenTest's, on an X server.)
#include <QTest>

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
