// The commands a keyboard reaches beside the designed ones: Enter opens the selected file as a
// double-click does, Escape stops a run, Shift+F10 opens the results' popup as the Menu key does.
#include <QMenu>
#include <QTest>

#include "ui/PathUrl.h"
#include "tests/window/WindowTest.h"

class KeyboardTest : public WindowTest {
 protected:
  std::string FindOne() {
    const std::string path = Write("a/b.txt", "a needle in it");
    Drop({path});
    Start(QStringLiteral("needle"));
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ListB(), std::vector<std::string>{path});
    return path;
  }
  static std::string PathOfUrl(const QUrl& url) {
    std::string path;
    PathOfFileUrl(url, path);
    return path;
  }
};

TEST_F(KeyboardTest, EnterOnASelectedFileOpensIt) {
  const std::string path = FindOne();
  for (QListView* list : {form->LISTA, form->LISTB}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(qPrintable(list->objectName()));
      opened.urls.clear();
      list->setFocus();
      list->setCurrentIndex(list->model()->index(0, 0));
      QTest::keyClick(list, key);
      ASSERT_EQ(opened.urls.size(), 1u);
      EXPECT_EQ(PathOfUrl(opened.urls[0]), path);
    }
  }
  // Nothing selected: nothing opens, and no error either.
  opened.urls.clear();
  form->LISTB->clearSelection();
  QTest::keyClick(form->LISTB, Qt::Key_Return);
  EXPECT_TRUE(opened.urls.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyboardTest, EscapeStopsARunFromAnywhereInTheWindow) {
  for (QWidget* focus : {static_cast<QWidget*>(form->SA), static_cast<QWidget*>(form->LISTB)}) {
    SCOPED_TRACE(qPrintable(focus->objectName()));
    form->Button3->click();
    Drop({BigFile(), BigFile(), BigFile(), Write("m.txt", "needle")});
    Start(QStringLiteral("needle"));
    ASSERT_TRUE(form->Button4->isEnabled());
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(form->Button4->isEnabled());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(ListB().empty());
    ExpectIdle();
  }
  // With no run, Escape does nothing.
  QTest::keyClick(form->SA, Qt::Key_Escape);
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyboardTest, ShiftF10OpensThePopupAsTheMenuKeyDoes) {
  FindOne();
  form->LISTB->setFocus();
  SelectResult(0);
  QTest::keyClick(form->LISTB, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(form->PopupMenu1->isVisible());
  // At the current row, as for the Menu key.
  const QRect row = form->LISTB->visualRect(form->LISTBItems()->index(0));
  EXPECT_TRUE(QRect(form->LISTB->mapToGlobal(row.topLeft()), row.size() + QSize(20, 20))
                  .contains(form->PopupMenu1->pos()))
      << form->PopupMenu1->pos().x() << "," << form->PopupMenu1->pos().y();
  form->PopupMenu1->hide();
  // Plain F10 is left alone.
  QTest::keyClick(form->LISTB, Qt::Key_F10);
  EXPECT_FALSE(form->PopupMenu1->isVisible());
  EXPECT_TRUE(boxes.empty());
}
