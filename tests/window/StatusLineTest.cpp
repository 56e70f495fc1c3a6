// What the window says of a run and of a drop: the status line on the title row of the controls'
// group, and the bar's description for a screen reader. The bar itself still ends each run empty.
#include <QAccessible>
#include <QProcess>
#include <QTest>

#include "ui/StatusLine.h"
#include "tests/window/WindowTest.h"

class StatusLineTest : public WindowTest {
 protected:
  QString Status() const { return form->StatusText(); }
  // Asked through the accessibility interface, the way a screen reader gets it, and not through a
  // getter of the form.
  QString BarDescription() const {
    return QAccessible::queryAccessibleInterface(form->JDT)->text(QAccessible::Description);
  }
  // The status line as it is drawn, and as a screen reader reads it.
  void ExpectShown(const QString& status) const {
    const auto* line = form->findChild<StatusLine*>(QStringLiteral("StatusLine"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    // geometry() is relative to a widget's parent, so the comparison with the panels below depends
    // on the line lying directly in the group.
    EXPECT_EQ(line->parentWidget(), form->GroupBox3);
    // The cast is needed because queryAccessibleInterface takes a non-const object; nothing is
    // changed through it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<StatusLine*>(line))
                  ->text(QAccessible::Name),
              status);
    // On the group's title row, clear of every control of the form.
    for (QWidget* control : {static_cast<QWidget*>(form->Panel1), static_cast<QWidget*>(form->Panel2)})
      EXPECT_FALSE(line->geometry().intersects(control->geometry()));
    EXPECT_GT(line->width(), form->GroupBox3->width() / 2);
  }
};

// Each case runs through the same window. In the first, "a needle" and "NEEDLE" match whatever
// their case and "nothing" does not, which gives 2 of 3.
TEST_F(StatusLineTest, ARunsOutcomeIsShownAfterItEndsWithTheCounts) {
  const struct {
    const char* name;
    QString text;
    std::vector<std::string> contents;
    QString said;
  } cases[] = {
      {"found some", QStringLiteral("needle"), {"a needle", "nothing", "NEEDLE"},
       QStringLiteral("查找完毕：共查找 3 个文件，找到 2 个")},
      {"found none", QStringLiteral("needle"), {"nothing"},
       QStringLiteral("查找完毕：共查找 1 个文件，找到 0 个")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, the second case would search the first one's files too and report 4
    // instead of 1.
    form->Button3->click();
    EXPECT_TRUE(Status().isEmpty());  // the lists cleared, nothing to say
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.contents.size(); ++i)
      paths.push_back(Write(std::string(c.name) + std::to_string(i), c.contents[i]));
    Drop(paths);
    Start(c.text);
    ASSERT_TRUE(WaitForRunEnd());
    ExpectIdle();  // the bar is empty again, as designed
    EXPECT_EQ(Status(), c.said);
    ExpectShown(c.said);
    // The description is waited for, since it may follow the status a little later.
    EXPECT_TRUE(WaitFor([&] { return BarDescription() == c.said; }));
  }
  // Button2 clears the results while the file list stays, and that alone must empty the status.
  form->Button2->click();  // the results it counted are gone
  EXPECT_TRUE(Status().isEmpty());
}

// The matching file comes first and 16 large ones follow, 17 in all, so the count of one result
// shows while most of the work is still ahead.
TEST_F(StatusLineTest, DuringARunItCountsAndAStoppedRunSaysSo) {
  const std::string m = Write("m.txt", "needle");
  std::vector<std::string> paths{m};
  paths.insert(paths.end(), 16, BigFile());
  Drop(paths);
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return Status().endsWith(QStringLiteral("找到 1 个")); }));
  EXPECT_TRUE(Status().startsWith(QStringLiteral("正在查找：已查找 "))) << qPrintable(Status());
  EXPECT_TRUE(Status().contains(QStringLiteral(" / 17 个文件"))) << qPrintable(Status());

  form->Button4->click();
  // Checked with no event loop run since the click, so the click itself must change the text,
  // before the worker has ended.
  EXPECT_TRUE(Status().startsWith(QStringLiteral("正在停止："))) << qPrintable(Status());
  ASSERT_TRUE(WaitForRunEnd());
  ExpectIdle();
  EXPECT_TRUE(Status().startsWith(QStringLiteral("查找已停止：已查找 "))) << qPrintable(Status());
  EXPECT_TRUE(Status().endsWith(QStringLiteral(" / 17 个文件，找到 1 个"))) << qPrintable(Status());
  // With 17 of 17 searched, the stop would have cut nothing short, and the two checks above would
  // still pass.
  EXPECT_NE(Status(), QStringLiteral("查找已停止：已查找 17 / 17 个文件，找到 1 个"));
  ExpectShown(Status());
}

// The lists are cleared while the worker still runs. The end of that run comes later and must not
// put counts of the removed files back into the status.
TEST_F(StatusLineTest, ClearingTheListsDuringARunLeavesNothingToCount) {
  std::vector<std::string> paths{Write("m.txt", "needle")};
  paths.insert(paths.end(), 16, BigFile());
  Drop(paths);
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return Status().endsWith(QStringLiteral("找到 1 个")); }));
  form->Button3->click();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(Status().isEmpty()) << qPrintable(Status());
}

// The engine rejects the pattern "a*(", so the run ends with its one file not counted as searched:
// 0 / 1.
TEST_F(StatusLineTest, ARunEndedByAnErrorSaysSo) {
  Drop({Write("a.txt", "a(b")});
  Start(QStringLiteral("a*("));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Status(), QStringLiteral("查找出错而中止：已查找 0 / 1 个文件，找到 0 个"));
}

// The folder gives 30 files and files[0] is dropped once more by itself. Duplicates are kept,
// hence 31.
TEST_F(StatusLineTest, WhileADropIsTakenInItSaysSoAndCountsTheFiles) {
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back(Write("d/f" + std::to_string(i), "x"));
  // Returns while the files are still being listed, so the status in between can be seen.
  DropAndGoOn({PathOf("d"), files[0]});
  EXPECT_TRUE(Status().startsWith(QStringLiteral("正在列出拖入的文件：已列出 "))) << qPrintable(Status());
  // Compared at once, without a wait: during a drop the description has to agree with the status
  // already.
  EXPECT_EQ(BarDescription(), Status());
  ASSERT_TRUE(WaitFor([this] { return !form->Dropping(); }));
  EXPECT_EQ(Status(), QStringLiteral("拖入的文件已列出：共 31 个文件等待查找"));
  ExpectShown(Status());
}

#ifdef FINDTEXT_WINDOW_BENCH
// Runs the bench as a process of its own over two files, one of which matches, and compares its
// whole standard output.
TEST_F(StatusLineTest, TheWindowBenchPrintsTheOutcome) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "starts findtext-window-bench, which ThreadSanitizer does not allow after threads";
#endif
  const std::string a = Write("a.txt", "needle"), b = Write("b.txt", "hay");
  QProcess bench;
  // The environment is passed on whole with only the platform replaced, so the bench needs no
  // display.
  bench.setProcessEnvironment([] {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
  }());
  bench.start(QStringLiteral(FINDTEXT_WINDOW_BENCH),
              {QStringLiteral("--print-status"), QStringLiteral("--print-results"),
               QStringLiteral("--text"), QStringLiteral("needle"), QFile::decodeName(a.c_str()),
               QFile::decodeName(b.c_str())});
  // False also when the bench could not be started, not just when it runs past two minutes.
  ASSERT_TRUE(bench.waitForFinished(120000));
  ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(bench.readAllStandardOutput()).split(u'\n');
  // The result comes first, then the status line. The empty last entry is what split leaves after
  // the final newline, so any further output would fail the comparison.
  EXPECT_EQ(lines, QStringList({QFile::decodeName(a.c_str()),
                                QStringLiteral("status: 查找完毕：共查找 2 个文件，找到 1 个"),
                                QString()}));
}
#endif
