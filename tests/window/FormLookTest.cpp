// How the form looks where a user meets it: the smallest window, the focus at start, the popup's
// separators, in the styles a Linux desktop gives.
#include <QMenu>
#include <QStyleFactory>
#include <QTest>

#include "tests/window/WindowTest.h"

class FormLookTest : public WindowTest {
 protected:
  QRect InWindow(const QWidget* widget) const {
    return QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
  }
};

TEST_F(FormLookTest, AtItsSmallestTheBottomPanelKeepsEveryControlUsable) {
  // The designed size stays within reach.
  EXPECT_LE(form->minimumSize().width(), 484);
  EXPECT_LE(form->minimumSize().height(), 461);
  form->resize(1, 1);
  QTest::qWait(0);
  ASSERT_EQ(form->size(), form->minimumSize());

  const std::pair<QWidget*, int> widths[] = {{form->SA, 185},           {form->Button2, 75},
                                             {form->Button3, 75},       {form->Button4, 75},
                                             {form->Button1, 184},      {form->RadioButton1, 113},
                                             {form->RadioButton2, 113}, {form->JDT, 50}};
  for (const auto& [widget, width] : widths) {
    SCOPED_TRACE(qPrintable(widget->objectName()));
    EXPECT_GE(widget->width(), width);
    // Whole, inside the window.
    EXPECT_TRUE(form->rect().contains(InWindow(widget)));
  }
  EXPECT_GT(InWindow(form->RadioButton2).left(), InWindow(form->Button1).right());
}

namespace {

// The styles a Linux desktop gives a Qt program (Fusion is Qt's default there, without a desktop
// too), and the one the form was first drawn in.
const char* const kStyles[] = {"Fusion", "Windows"};

// Separate stretches of rows, from top to bottom in [from, to), whose pixel in column x is not
// background.
int InkStretches(const QImage& image, int x, int from, int to, QRgb background) {
  int stretches = 0;
  bool inInk = false;
  for (int y = from; y < to; ++y) {
    const bool ink = image.pixel(x, y) != background;
    if (ink && !inInk) ++stretches;
    inInk = ink;
  }
  return stretches;
}

}  // namespace

class FormLookInStyleTest : public FormLookTest {
 protected:
  void TearDown() override {
    form.reset();
    QApplication::setStyle(previous_);
    FormLookTest::TearDown();
  }
  // A fresh window drawn in the style named.
  void UseStyle(const char* name) {
    form.reset();
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(name)));
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

 private:
  const QString previous_ = QApplication::style()->name();
};

TEST_F(FormLookInStyleTest, ThePopupsFirstAndLastSeparatorsStandClearOfItsBorder) {
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    UseStyle(style);
    QMenu* menu = form->PopupMenu1;
    menu->popup(form->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage picture = menu->grab().toImage();
    const QRect first = menu->actionGeometry(form->N2);
    const QRect last = menu->actionGeometry(form->N8);
    menu->hide();
    // Beside the text of an item, inside the frame: the menu's own background.
    const QRgb background = picture.pixel(picture.width() - 8, first.center().y());
    const int x = picture.width() / 2;
    // The border, then apart from it the separator line.
    EXPECT_GE(InkStretches(picture, x, 0, first.top(), background), 2);
    // The separator line, then apart from it the border.
    EXPECT_GE(InkStretches(picture, x, last.bottom() + 1, picture.height(), background), 2);
  }
}

TEST_F(FormLookInStyleTest, TheFocusedListShowsItsFocusAlsoWhenEmpty) {
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    UseStyle(style);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The window starts with the focus on the upper list, which is empty.
    ASSERT_EQ(QApplication::focusWidget(), form->LISTA);
    QTest::qWait(0);
    const QImage focused = form->LISTA->viewport()->grab().toImage();
    const QImage unfocusedB = form->LISTB->viewport()->grab().toImage();
    form->SA->setFocus();
    QTest::qWait(0);
    EXPECT_TRUE(form->LISTA->viewport()->grab().toImage() != focused);
    form->LISTB->setFocus();
    QTest::qWait(0);
    EXPECT_TRUE(form->LISTB->viewport()->grab().toImage() != unfocusedB);
  }
}
