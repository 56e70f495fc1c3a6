// What the window tells of itself beside the run: that "*" makes an expression, and why an
// expression was refused.

#include "tests/window/WindowTest.h"

using WindowDetailsTest = WindowTest;

TEST_F(WindowDetailsTest, TheSearchTextSaysThatAnAsteriskMakesAnExpression) {
  const QString tip = form->SA->toolTip();
  EXPECT_TRUE(tip.contains(QStringLiteral("含有“*”的文字按正则表达式查找"))) << qPrintable(tip);
  EXPECT_EQ(form->SA->placeholderText(), QStringLiteral("查找字符"));  // the hint stays
}

TEST_F(WindowDetailsTest, AnInvalidExpressionIsExplainedBeforeTheEnginesMessage) {
  Drop({Write("a.txt", "a(b")});
  Start(QStringLiteral("a*("));
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(boxes.size(), 1u);
  const QStringList lines = boxes[0].text.split(u'\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("查找的文字含有“*”，按正则表达式查找，但它不是有效的正则表达式："));
  EXPECT_FALSE(lines[1].isEmpty());  // the engine's own message follows

  // A valid expression says nothing of the kind.
  boxes.clear();
  Start(QStringLiteral("a*\\("));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ListB().size(), 1u);
}
