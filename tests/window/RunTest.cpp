// Search runs from the window: starting, results, progress, stopping, clearing under a running
// worker, the refusals, the end-of-run reports and closing the window during a run.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "ui/FindTextApplication.h"
#include "tests/window/WindowTest.h"

// A run over first, large files and last outlasts the window's first refresh of its results
// (every 50 ms) many times over on any machine: a warm run reads two of them within one refresh
// on a fast one.
class RunTest : public WindowTest {
 protected:
  std::vector<std::string> AroundLargeFiles(const std::string& first,
                                            const std::string& last = {}) {
    std::vector<std::string> paths{first};
    paths.insert(paths.end(), 16, BigFile());
    if (!last.empty()) paths.push_back(last);
    return paths;
  }
};

TEST_F(RunTest, EnterStartsARunThatListsMatchesInListOrder) {
  const std::string a = Write("a.txt", "has a needle");
  const std::string b = Write("b.txt", "nothing here");
  const std::string c = Write("c.txt", "NEEDLE in capitals");
  Drop({a, b, c, a});
  form->SA->setFocus();
  QTest::keyClicks(form->SA, QStringLiteral("needle"));
  QTest::keyClick(form->SA, Qt::Key_Return);
  EXPECT_TRUE(form->Searching());
  EXPECT_TRUE(form->Button4->isEnabled() || !form->Searching());
  EXPECT_EQ(form->SA->text(), QStringLiteral("needle"));  // Enter is not inserted
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), (std::vector<std::string>{a, c, a}));
  ExpectIdle();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RunTest, ReadingModesFindTextAsTyped) {
  const std::string gbk = Write("gbk.txt", "\xd6\xd0\xce\xc4");     // 中文 in GBK
  const std::string utf8 = Write("utf8.txt", "\xe4\xb8\xad\xe6\x96\x87");  // 中文 in UTF-8
  Drop({gbk, utf8});
  Start(QStringLiteral("中文"));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{gbk});
  form->RadioButton1->setChecked(true);
  Start(QStringLiteral("中文"));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{utf8});
}

TEST_F(RunTest, RefusedStartsChangeNothing) {
  Start(QStringLiteral("needle"));  // no files
  EXPECT_FALSE(form->Searching());
  const std::string a = Write("a.txt", "needle");
  Drop({a});
  Start(QString());  // no text
  EXPECT_FALSE(form->Searching());
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_EQ(form->JDT->maximum(), 100);
}

TEST_F(RunTest, DuringARunStartIsRefusedAndDropsAreTaken) {
  const std::string m1 = Write("m1.txt", "needle");
  const std::string m2 = Write("m2.txt", "needle");
  Drop(AroundLargeFiles(m1));
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return ListB().size() == 1; }));

  Start(QStringLiteral("fox"));  // refused: the results stay
  QTest::keyClick(form->SA, Qt::Key_Return);
  EXPECT_EQ(ListB(), std::vector<std::string>{m1});
  Drop({m2});
  EXPECT_EQ(ListA().size(), 18u);

  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), (std::vector<std::string>{m1, m2}));  // the dropped file was searched too
  ExpectIdle();
}

TEST_F(RunTest, StopEndsTheRunBeforeTheNextFile) {
  const std::string m = Write("m.txt", "needle");
  Drop({BigFile(), BigFile(), BigFile(), m});
  Start(QStringLiteral("needle"));
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  EXPECT_FALSE(form->Button4->isEnabled());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(ListB().empty());
  ExpectIdle();
}

TEST_F(RunTest, AStartRightAfterStopIsRefusedUntilTheWorkerHasEnded) {
  const std::string m = Write("m.txt", "beta");
  Drop({BigFile(), m});
  Start(QStringLiteral("alpha"));
  form->Button4->click();
  Start(QStringLiteral("beta"));  // the stopped worker is still in the large file
  QTest::keyClick(form->SA, Qt::Key_Return);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(ListB().empty());  // no second run went on beside the first
  ExpectIdle();

  Start(QStringLiteral("beta"));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{m});
}

TEST_F(RunTest, ClearResultsDuringARunEmptiesWhatWasFoundBeforeIt) {
  const std::string m1 = Write("m1.txt", "needle");
  const std::string m2 = Write("m2.txt", "needle");
  Drop(AroundLargeFiles(m1, m2));
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return ListB().size() == 1; }));
  form->Button2->click();
  EXPECT_TRUE(ListB().empty());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{m2});
  ExpectIdle();
}

TEST_F(RunTest, ClearAllDuringARunEndsIt) {
  const std::string m1 = Write("m1.txt", "needle");
  const std::string m2 = Write("m2.txt", "needle");
  Drop(AroundLargeFiles(m1, m2));
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return ListB().size() == 1; }));
  form->Button3->click();
  EXPECT_TRUE(ListA().empty());
  EXPECT_TRUE(ListB().empty());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(ListB().empty());
  ExpectIdle();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RunTest, ARejectedPatternEndsTheRunWithTheEnginesMessage) {
  Drop({Write("a.txt", "a(b")});
  Start(QStringLiteral("a*("));
  ASSERT_TRUE(WaitForRunEnd());
  ExpectIdle();
  EXPECT_TRUE(ListB().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, FindTextApplication::kTitle);
  EXPECT_FALSE(boxes[0].text.isEmpty());
}

TEST_F(RunTest, FilesThatCannotBeReadAreReportedAfterTheRun) {
  const std::string a = Write("a.txt", "needle");
  const std::string gone = Write("gone.txt", "needle");
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Drop({a, gone, fifo});
  ASSERT_EQ(unlink(gone.c_str()), 0);
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{a});
  ExpectIdle();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, FindTextApplication::kTitle);
  EXPECT_EQ(boxes[0].text, QStringLiteral("有 2 个文件无法读取，未被搜索：\n") +
                               QString::fromStdString(gone) + QStringLiteral("：") +
                               QString::fromLocal8Bit(std::strerror(ENOENT)) + u'\n' +
                               QString::fromStdString(fifo) +
                               QStringLiteral("：不是普通文件"));
}

TEST_F(RunTest, TheSkippedFilesReportShowsTwentyAndCountsTheRest) {
  std::vector<std::string> paths;
  for (int i = 0; i < 23; ++i) paths.push_back(Write("gone" + std::to_string(i), "x"));
  Drop(paths);
  for (const std::string& path : paths) unlink(path.c_str());
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(boxes.size(), 1u);
  const QStringList lines = boxes[0].text.split(u'\n');
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines.front(), QStringLiteral("有 23 个文件无法读取，未被搜索："));
  EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(paths[0] + "：")));
  EXPECT_TRUE(lines[20].startsWith(QString::fromStdString(paths[19] + "：")));
  EXPECT_EQ(lines.back(), QStringLiteral("……另有 3 个"));
}

// A file the expression engine gives up on was read: the report says so in words of its own,
// after the files that could not be read.
TEST_F(RunTest, FilesTheEngineGivesUpOnAreReportedAsUndecided) {
  const std::string gone = Write("gone", "x");
  const std::string hard = Write("hard", std::string(20000, 'a') + "c");
  Drop({gone, hard});
  unlink(gone.c_str());
  Start(QStringLiteral("(a*)*(?=b)c"));
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(boxes.size(), 1u);
  const QStringList lines = boxes[0].text.split(u'\n');
  ASSERT_EQ(lines.size(), 5) << boxes[0].text.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("有 1 个文件无法读取，未被搜索："));
  EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(gone + "：")));
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(lines[3], QStringLiteral("有 1 个文件已读取，但未能判断是否包含所查找的文字："));
  EXPECT_TRUE(lines[4].startsWith(QString::fromStdString(hard + "：")));
}

TEST_F(RunTest, ClosingDuringARunEndsItAtOnce) {
  // Enough content that the run is still going when the window shows its first file done: a
  // run over a few hundred MiB of warm files can end between two of the window's refreshes, and
  // its end sets the progress back to 0.
  Drop(std::vector<std::string>(64, BigFile()));
  Start(QStringLiteral("needle"));
  // In the middle of the run, inside one of the large files.
  ASSERT_TRUE(WaitFor([this] { return form->JDT->value() >= 1; }));
  QElapsedTimer closing;
  closing.start();
  form->close();
  const qint64 ms = closing.elapsed();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Searching());  // the worker left its file, and ended or was let go
  EXPECT_TRUE(WaitForWhatWasLetGo());
  RecordProperty("close_ms", static_cast<int>(ms));
  QTest::qWait(50);
  EXPECT_TRUE(boxes.empty());
}
