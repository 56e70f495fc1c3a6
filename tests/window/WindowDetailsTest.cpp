// What the window tells of itself beside the run: that "*" makes an expression, and why an
// expression was refused; its name when minimized; and a preview of a UTF-8 file read in ANSI mode.
#include <QAccessible>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "ui/FindTextApplication.h"
#include "ui/ResultPreview.h"
#include "tests/window/WindowTest.h"

namespace {

// QTextDocument parses the tooltip's HTML and gives back its text without tags, so a check on how
// the text ends is not upset by closing markup.
QString PlainOf(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

}  // namespace

using WindowDetailsTest = WindowTest;

TEST_F(WindowDetailsTest, TheSearchTextSaysThatAnAsteriskMakesAnExpression) {
  const QString tip = form->SA->toolTip();
  EXPECT_TRUE(tip.contains(QStringLiteral("含有“*”的文字按正则表达式查找"))) << qPrintable(tip);
  EXPECT_EQ(form->SA->placeholderText(), QStringLiteral("查找字符"));  // the hint stays
}

TEST_F(WindowDetailsTest, AnInvalidExpressionIsExplainedBeforeTheEnginesMessage) {
  // The content "a(b" serves both runs: the first expression is refused for its unclosed group,
  // the second finds "a(" in it.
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
  // The expression is a*\( once C++ has read the literal: any number of "a", then a real
  // parenthesis. It matches "a(" in the file, hence the one result below.
  Start(QStringLiteral("a*\\("));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ListB().size(), 1u);
}

TEST_F(WindowDetailsTest, AMinimizedWindowKeepsItsName) {
  form->showMinimized();
  ASSERT_TRUE(form->isMinimized());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name),
            FindTextApplication::kTitle);
  form->showNormal();
}

TEST_F(WindowDetailsTest, APreviewOfAUtf8FileReadInAnsiModeSaysSo) {
  // Only text beyond ASCII that is valid UTF-8 but read as ANSI earns the note. Plain ASCII reads
  // the same either way, so it must stay silent.
  const struct {
    const char* name;
    bool utf8Mode;
    std::string content;
    bool says;
  } cases[] = {
      {"UTF-8 read as ANSI", false, "needle \xe4\xb8\xad\xe6\x96\x87\n", true},
      {"UTF-8 read as UTF-8", true, "needle \xe4\xb8\xad\xe6\x96\x87\n", false},
      {"GBK read as ANSI", false, "needle \xd6\xd0\xce\xc4\n", false},
      {"ASCII read as ANSI", false, "needle\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the lists of the case before; each case rewrites the same p.txt and expects exactly
    // one result.
    form->Button3->click();
    form->RadioButton1->setChecked(c.utf8Mode);
    form->RadioButton2->setChecked(!c.utf8Mode);
    Drop({Write("p.txt", c.content)});
    Start(QStringLiteral("needle"));
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(ListB().size(), 1u);
    const QPoint at = form->LISTB->visualRect(form->LISTBItems()->index(0)).center();
    // The event goes straight to the viewport, in whose coordinates visualRect answers, so no real
    // pointer has to hover over the row.
    QHelpEvent help(QEvent::ToolTip, at, form->LISTB->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(form->LISTB->viewport(), &help);
    ASSERT_TRUE(WaitFor([] { return QToolTip::text().contains(QStringLiteral("第 1 行")); }))
        << qPrintable(QToolTip::text());
    EXPECT_EQ(PlainOf(QToolTip::text()).endsWith(ResultPreview::kReadsAsUtf8), c.says)
        << qPrintable(QToolTip::text());
    // Each case waits for the same line-number words, so a tip still showing from the case before
    // would satisfy that wait.
    QToolTip::hideText();
    QTest::qWait(0);
  }
}
