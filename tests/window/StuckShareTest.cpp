// A file of a share whose read never answers, served by the hostile file system: the stop
// command ends the run all the same, the window starts the next search at once, and closing it
// then does not wait for the read.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>

#include "tests/support/HostileFs.h"
#include "tests/window/WindowTest.h"

class StuckShareTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fs_ = std::make_unique<HostileFs>();
    if (!fs_->Live()) GTEST_SKIP() << fs_->WhyNot();
  }
  void TearDown() override {
    form.reset();
    fs_.reset();  // answers the read that was let go, which then ends
    WindowTest::TearDown();
  }
  std::unique_ptr<HostileFs> fs_;
};

// The file's first read answers, its second never does. Whichever thread of the run holds it,
// Stop ends the run long before the read would answer (only when the file system goes away); a
// read the worker let go is named in words of its own. The next search, over another file,
// starts and ends meanwhile.
TEST_F(StuckShareTest, StopEndsARunInAReadThatNeverAnswersAndTheNextSearchRuns) {
  const std::string a = Write("a.txt", "a needle");
  const std::string halting = fs_->Path("halting");
  Drop({halting});
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitFor([this] { return fs_->Opens("halting") > 0; }));
  QTest::qWait(100);  // the second read is under way
  ASSERT_TRUE(form->Searching());
  QElapsedTimer stopping;
  stopping.start();
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  // Generous for a loaded machine; the read itself never answers while the test runs.
  const bool ended = QTest::qWaitFor([this] { return !form->Searching(); }, 20000);
  std::printf("[ window   ] stop during a read that never answers: the run ended after %lld ms\n",
              static_cast<long long>(stopping.elapsed()));
  ASSERT_TRUE(ended) << "the run did not end after Stop";
  ExpectIdle();
  // A helper that held the file is let go without a word, as a stop drops what it holds.
  const bool workerLetGo = !boxes.empty();
  for (const ShownBox& box : boxes)
    EXPECT_EQ(box.text, QStringLiteral("有 1 个文件读取时没有回应，停止时已放弃，未被搜索：\n") +
                            QString::fromStdString(halting));

  QTest::mouseClick(form->Button3, Qt::LeftButton);
  Drop({a});
  Start(QStringLiteral("needle"));
  EXPECT_TRUE(form->Searching()) << "the next search did not start";
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ListB(), std::vector<std::string>{a});

  QElapsedTimer closing;
  closing.start();
  form->close();
  EXPECT_LT(closing.elapsed(), 5000);
  // The process then ends without its static destructors, which the read let go could race.
  if (workerLetGo) {
    EXPECT_TRUE(form->WorkerLeftRunning());
  }
}

// findtext-window-bench --stop-after: the lines a check greps, for the same file. The bench ends
// only once the read it let go has answered, when the file system goes away, as any process.
TEST_F(StuckShareTest, TheWindowBenchTimesTheStopAndTheNextSearch) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "starts findtext-window-bench, which ThreadSanitizer does not allow after threads";
#endif
  const std::string a = Write("a.txt", "a needle");
  QProcess bench;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  bench.setProcessEnvironment(environment);
  bench.start(QStringLiteral(FINDTEXT_WINDOW_BENCH),
              {QStringLiteral("--stop-after"), QStringLiteral("300"), QStringLiteral("--text"),
               QStringLiteral("needle"), QString::fromStdString(fs_->Path("halting")),
               QString::fromStdString(a)});
  QByteArray out;
  const bool told = QTest::qWaitFor(
      [&] {
        out += bench.readAllStandardError();
        return out.contains("next search:");
      },
      60000);
  fs_.reset();  // the read let go answers, and the bench can end
  bench.waitForFinished(60000);
  out += bench.readAllStandardError();
  const QString text = QString::fromUtf8(out);
  ASSERT_TRUE(told) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("stop pressed after Enter: 300 ms\n")))
      << text.toStdString();
  const QRegularExpressionMatch stop =
      QRegularExpression(QStringLiteral("run end after stop: ([0-9.]+) ms\n")).match(text);
  ASSERT_TRUE(stop.hasMatch()) << text.toStdString();
  EXPECT_LT(stop.captured(1).toDouble(), 20000) << "the read never answers before the end";
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("next search: started, ended in [0-9.]+ s, results 1\n"))
                  .match(text)
                  .hasMatch())
      << text.toStdString();
  EXPECT_EQ(bench.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(bench.exitCode(), 0) << text.toStdString();
}
