// Taking in dropped files and folders.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/window/WindowTest.h"
#include "search/FileList.h"
#include "search/FindTools.h"
#include "tests/support/HostileFs.h"

using DropTest = WindowTest;

TEST_F(DropTest, FilesAndFoldersAreListedInTheOrderDropped) {
  const std::string file = Write("f.txt", "x");
  Write("d/1.txt", "x");
  Write("d/sub/2.txt", "x");
  Write("d/.hidden/3.txt", "x");
  const std::string notUtf8 = Write("\xff\xfe.txt", "x");  // a name that is not UTF-8
  const std::string folder = PathOf("d");

  Drop({file, PathOf("gone.txt"), folder, notUtf8});

  FileList expandedFolder;
  TFindTools().FindAllFiles(folder, expandedFolder);
  std::vector<std::string> expected{file};
  std::string path;
  for (std::size_t i = 0; expandedFolder.At(i, path); ++i) expected.push_back(path);
  expected.push_back(notUtf8);
  EXPECT_EQ(expandedFolder.Count(), 2u);  // the dot folder is left out
  EXPECT_EQ(ListA(), expected);
  EXPECT_EQ(form->LISTA->model()->rowCount(), 4);
  EXPECT_EQ(form->LISTAItems()->index(0).data().toString(), QFile::decodeName(file.c_str()));
}

TEST_F(DropTest, DroppingTheSameFolderTwiceListsItsFilesTwice) {
  Write("d/1.txt", "x");
  Drop({PathOf("d"), PathOf("d/")});
  EXPECT_EQ(ListA(), (std::vector<std::string>{PathOf("d/1.txt"), PathOf("d/1.txt")}));
}

TEST_F(DropTest, ClosingTheWindowEndsTheWalkOfADrop) {
  for (int i = 0; i < 20; ++i) Write("d/" + std::to_string(i) + "/f", "x");
  // Closed while the drop is being walked: the walk ends there; a later drop, once the window
  // is shown again, is walked whole after what the first one listed.
  DropAndGoOn({PathOf("d")});
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Dropping());
  EXPECT_TRUE(WaitForWhatWasLetGo());
  const std::size_t first = ListA().size();
  EXPECT_LE(first, 20u);
  form->show();
  Drop({PathOf("d")});
  EXPECT_EQ(ListA().size(), first + 20);
}

// Folders of a share that is slow to list, or never answers, served by the hostile file system.
class SlowShareTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fs_ = std::make_unique<HostileFs>();
    if (!fs_->Live()) GTEST_SKIP() << fs_->WhyNot();
  }
  void TearDown() override {
    form.reset();  // before the file system goes, which ends a walk stuck in it
    fs_.reset();
    WindowTest::TearDown();
  }
  std::unique_ptr<HostileFs> fs_;
};

// A folder that gives one entry every 300 ms: the window repaints and answers all along, shows
// that it is taking the drop in, and lists the items in the order dropped; a search started
// meanwhile searches every dropped file.
TEST_F(SlowShareTest, ASlowFolderKeepsTheWindowAnsweringAndTheDroppedOrder) {
  const std::string a = Write("a.txt", "a needle");
  const std::string b = Write("b.txt", "nothing");
  DropAndGoOn({a, fs_->Path("drip"), b});
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(form->Dropping());
  EXPECT_EQ(form->cursor().shape(), Qt::BusyCursor);
  // The event loop answers while the folder is listed: the list is seen to grow between its
  // entries (a walk that held the loop would show them all at once).
  std::size_t shownBefore = 0, growths = 0;
  const auto seeGrowth = [&] {
    const std::size_t shown = ListA().size();
    growths += shown > shownBefore;
    shownBefore = shown;
  };
  // Pressed during the drop, once it has listed a file (with none listed the window refuses,
  // as designed): the walk takes a second and more over the folder, so it is still going on.
  ASSERT_TRUE(WaitFor([&] {
    seeGrowth();
    return shownBefore > 0;
  }));
  EXPECT_TRUE(form->Dropping());
  Start("needle");
  qint64 last = clock.elapsed(), longest = 0;
  while (form->Dropping() && clock.elapsed() < 60000) {
    QTest::qWait(10);
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
    seeGrowth();
  }
  std::printf("[ window   ] drop of a folder listed at 300 ms an entry: %.2f s, the event loop "
              "answered within %lld ms at worst\n", clock.elapsed() / 1000.0, longest);
  EXPECT_FALSE(form->Dropping());
  EXPECT_GE(clock.elapsed(), 1000) << "the folder was not slow";
  EXPECT_GE(growths, 2u) << "the list was not seen to grow while the folder was listed";
  EXPECT_NE(form->cursor().shape(), Qt::BusyCursor);
  std::vector<std::string> expected{a};
  for (int f = 0; f < 4; ++f) expected.push_back(fs_->Path("drip/f" + std::to_string(f)));
  expected.push_back(b);
  EXPECT_EQ(ListA(), expected);
  ASSERT_TRUE(WaitForRunEnd());
  std::vector<std::string> found{a};
  for (int f = 0; f < 4; ++f) found.push_back(fs_->Path("drip/f" + std::to_string(f)));
  EXPECT_EQ(ListB(), found);
}

// A folder whose listing never returns: the window closes at once, and the walk is let go.
TEST_F(SlowShareTest, ClosingWhileAFolderNeverAnswersEndsAtOnce) {
  const std::string a = Write("a.txt", "x");
  DropAndGoOn({a, fs_->Path("hung")});
  QTest::qWait(200);
  EXPECT_TRUE(form->Dropping());
  EXPECT_EQ(ListA(), std::vector<std::string>{a});  // shown while the walk is stuck
  QElapsedTimer closing;
  closing.start();
  form->close();
  // At once: it waits a bounded time for the walk, never for the folder.
  EXPECT_LT(closing.elapsed(), 10000);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->WorkerLeftRunning()) << "the process must end without waiting for the walk";
}

// A clear during a stuck drop ends it: the list stays empty, and a later drop is taken in.
TEST_F(SlowShareTest, ClearingAllEndsADropThatIsStuck) {
  const std::string a = Write("a.txt", "x");
  DropAndGoOn({fs_->Path("drip"), fs_->Path("hung"), a});
  QTest::qWait(100);
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_FALSE(form->Dropping());
  QTest::qWait(800);  // the stopped walk would have listed drip's next entries by now
  EXPECT_EQ(ListA(), std::vector<std::string>{});
  Drop({a});
  EXPECT_EQ(ListA(), std::vector<std::string>{a});
}

// Folders that cannot be read are named, with the system's reason, once the drop is taken in;
// what could be listed of them is listed.
TEST_F(SlowShareTest, FoldersThatCannotBeReadAreReported) {
  Write("d/1.txt", "x");
  Drop({fs_->Path("denied"), fs_->Path("broken"), PathOf("d")});
  EXPECT_EQ(ListA(), (std::vector<std::string>{fs_->Path("broken/f"), PathOf("d/1.txt")}));
  ASSERT_EQ(boxes.size(), 1u);
  const QString text = boxes[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("有 2 个文件夹无法读取，其中的文件未被列出："))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(fs_->Path("denied/")) + u'：' +
                            QString::fromLocal8Bit(std::strerror(EACCES))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(fs_->Path("broken/")) + u'：' +
                            QString::fromLocal8Bit(std::strerror(EIO))))
      << text.toStdString();
}
