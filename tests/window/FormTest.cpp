// The window as it starts: controls, captions, the popup menu, the keyboard order and the
// resize rules.
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "ui/FindTextApplication.h"
#include "tests/window/WindowTest.h"

using FormTest = WindowTest;

// Everything here is read before any input, so these are the values the window is built with. The
// radio buttons choose the encoding, and checking both sides pins Ansi as the default. Button4
// stops a run, and with no run there is nothing for it to stop.
TEST_F(FormTest, StartsAsDesigned) {
  EXPECT_EQ(form->windowTitle(), FindTextApplication::kTitle);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), FindTextApplication::kTitle);
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_EQ(form->LISTAItems()->rowCount(), 0);
  EXPECT_EQ(form->LISTBItems()->rowCount(), 0);
  EXPECT_TRUE(form->SA->text().isEmpty());
  EXPECT_EQ(form->SA->placeholderText(), QStringLiteral("查找字符"));
  EXPECT_TRUE(form->RadioButton2->isChecked());
  EXPECT_FALSE(form->RadioButton1->isChecked());
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_EQ(form->JDT->minimum(), 0);
  EXPECT_EQ(form->JDT->maximum(), 100);
  EXPECT_EQ(form->JDT->value(), 0);
  EXPECT_TRUE(form->acceptDrops());

  // The names are spelled out because they are looked up as strings, so renaming a member does not
  // carry over to its object name. PopupMenu1 fits in the same array because a QMenu is a QWidget
  // too.
  const std::pair<QWidget*, const char*> names[] = {
      {form->GroupBox1, "GroupBox1"}, {form->GroupBox2, "GroupBox2"},
      {form->GroupBox3, "GroupBox3"}, {form->LISTA, "LISTA"},
      {form->LISTB, "LISTB"},         {form->Panel1, "Panel1"},
      {form->Panel2, "Panel2"},       {form->SA, "SA"},
      {form->Button1, "Button1"},     {form->Button2, "Button2"},
      {form->Button3, "Button3"},     {form->Button4, "Button4"},
      {form->JDT, "JDT"},             {form->RadioButton1, "RadioButton1"},
      {form->RadioButton2, "RadioButton2"}, {form->PopupMenu1, "PopupMenu1"},
  };
  for (const auto& [widget, name] : names) EXPECT_EQ(widget->objectName(), name);

  const std::pair<QAbstractButton*, const char*> captions[] = {
      {form->Button1, "开始查找"}, {form->Button2, "清空结果"}, {form->Button3, "清空所有"},
      {form->Button4, "停止搜索"}, {form->RadioButton1, "UTF8编码"}, {form->RadioButton2, "Ansi编码"},
  };
  for (const auto& [button, caption] : captions) EXPECT_EQ(button->text(), QString::fromUtf8(caption));
  EXPECT_EQ(form->GroupBox1->title(), QStringLiteral("等待查找的文件"));
  EXPECT_EQ(form->GroupBox2->title(), QStringLiteral("包含字串的文件"));
  EXPECT_EQ(form->GroupBox3->title(), QStringLiteral("操作功能"));
}

TEST_F(FormTest, PopupMenuHoldsTheFourCommandsBetweenSeparators) {
  const QList<QAction*> actions = form->PopupMenu1->actions();
  // Fatal, because the loop below indexes actions 0 to 8 and would run past the end of a shorter
  // list.
  ASSERT_EQ(actions.size(), 9);
  // A null text marks a separator. Even indexes are separators and odd ones are commands.
  const char* texts[] = {nullptr, "复制单独文件名", nullptr, "复制完整路径文件名", nullptr,
                         "复制文件夹路径", nullptr, "打开文件所在路径", nullptr};
  for (int i = 0; i < 9; ++i) {
    // Object names count from 1 and indexes from 0, so the first command, at index 1, is N2 and
    // the last, at index 7, is N8.
    EXPECT_EQ(actions[i]->objectName(), QStringLiteral("N%1").arg(i + 1));
    EXPECT_EQ(actions[i]->isSeparator(), texts[i] == nullptr) << i;
    if (texts[i]) {
      EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i]));
    }
    // Holds with both lists empty: the commands are not greyed out when there is nothing to act
    // on.
    EXPECT_TRUE(actions[i]->isEnabled());
  }
}

TEST_F(FormTest, RightClickInEmptyResultsShowsThePopup) {
  const QPoint at(20, 20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->LISTB->viewport()->mapToGlobal(at));
  // sendEvent returns once the handler is done. A handler that ran the menu with exec() would
  // block here until the menu closed, so the popup has to be shown without waiting.
  QCoreApplication::sendEvent(form->LISTB->viewport(), &event);
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  form->PopupMenu1->hide();
}

TEST_F(FormTest, KeyboardOrder) {
  // The next widget that the Tab key can reach, disabled ones included.
  const auto nextTabStop = [](const QWidget* widget) {
    // The focus chain is a ring that also holds widgets Tab skips. The walk ends at the starting
    // widget at the latest, if that one takes Tab itself.
    QWidget* next = widget->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
  };
  const QWidget* order[] = {form->LISTA,   form->LISTB,   form->SA,      form->Button2,
                            form->Button3, form->Button4, form->Button1, form->RadioButton2};
  // Compares neighbours, so eight entries give seven checks; the step from RadioButton2 back to
  // the start is not covered.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_EQ(nextTabStop(order[i]), order[i + 1])
        << qPrintable(nextTabStop(order[i])->objectName()) << " after "
        << qPrintable(order[i]->objectName());
  EXPECT_EQ(form->JDT->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormTest, OnlyTheFileListGrowsInHeightAndTheControlsKeepTheirWidths) {
  form->resize(484, 461);
  // Lets the pending layout events run, so that the sizes read next are the settled ones.
  QTest::qWait(0);
  const int groupBox1 = form->GroupBox1->height();
  const int jdt = form->JDT->width();
  EXPECT_EQ(form->GroupBox2->height(), 180);
  EXPECT_EQ(form->GroupBox3->height(), 118);

  // Adds 216 to the width (700 - 484) and 200 to the height (661 - 461). GroupBox1 must take all
  // of the height and JDT all of the width, while the other measured sizes stay as they were.
  form->resize(700, 661);
  QTest::qWait(0);
  EXPECT_EQ(form->GroupBox1->height(), groupBox1 + 200);
  EXPECT_EQ(form->GroupBox2->height(), 180);
  EXPECT_EQ(form->GroupBox3->height(), 118);
  EXPECT_EQ(form->JDT->width(), jdt + 216);
  EXPECT_EQ(form->LISTB->width(), form->LISTA->width());
  const std::pair<QWidget*, int> widths[] = {{form->SA, 185},           {form->Button2, 75},
                                             {form->Button3, 75},       {form->Button4, 75},
                                             {form->Button1, 184},      {form->RadioButton1, 113},
                                             {form->RadioButton2, 113}};
  for (const auto& [widget, width] : widths) EXPECT_EQ(widget->width(), width) << qPrintable(widget->objectName());
  // The numbering runs against the layout: RadioButton1 stands to the right of RadioButton2.
  EXPECT_GT(form->RadioButton1->x(), form->RadioButton2->x());
}
