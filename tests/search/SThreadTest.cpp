#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "tests/support/RecordingSearchView.h"
#include "tests/support/TempTree.h"
#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "search/SThread.h"

using Strings = std::vector<std::string>;

namespace {

// The text as typed, given in UTF-8.
std::shared_ptr<const Query> Typed(const std::string& text, bool utf8 = false) {
  return std::make_shared<const Query>(DecodeUtf8(text), utf8);
}

// One run to its end, as the start command makes it.
void RunToEnd(const std::shared_ptr<RecordingSearchView>& view, const std::string& text,
              bool utf8 = false) {
  SThread worker(false, Typed(text, utf8), view->View());
  worker.WaitFor();
}

std::shared_ptr<RecordingSearchView> ViewOf(const Strings& paths) {
  auto view = std::make_shared<RecordingSearchView>();
  for (const std::string& path : paths) view->files.Append(path);
  return view;
}

}  // namespace

class SearchRun : public ::testing::Test {
 protected:
  void SetUp() override { SetAnsiCodePage("CP1252"); }
  TempTree tree;
};

TEST_F(SearchRun, ReportsMatchesAndProgressInOrder) {
  auto view = ViewOf({tree.File("a", "nothing"), tree.File("b", "has NEEDLE"),
                      tree.File("c", "none")});
  RunToEnd(view, "needle");
  EXPECT_EQ(view->Events(), (Strings{"max 2", "pos 0", "pos 0", "result " + tree.Path("b"),
                                     "pos 1", "pos 2", "pos 0", "max 0", "end"}));
  EXPECT_EQ(SearchText, "needle");
  EXPECT_EQ(Utf8Mode, 0);
}

TEST_F(SearchRun, AFileListedTwiceIsReportedTwice) {
  const std::string a = tree.File("a", "xx abc");
  auto view = ViewOf({a, a});
  RunToEnd(view, "ABC");
  EXPECT_EQ(view->Events("result"), (Strings{a, a}));
}

TEST_F(SearchRun, StopIsSeenBetweenFiles) {
  auto view = ViewOf({tree.File("a", "abc"), tree.File("b", "abc")});
  SThread worker(true, Typed("abc"), view->View());
  view->beforeFileAt = [&](std::size_t i) {
    if (i == 1) worker.Stop(StopToken::Level::AfterFile);  // pressed during the first file
  };
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(view->Events("result"), (Strings{tree.Path("a")}));
  EXPECT_EQ(view->Events().back(), "end");
}

TEST_F(SearchRun, FilesThatCannotBeSearchedAreSkippedAndTheRunGoesOn) {
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string locked = tree.File("locked", "abc");
  chmod(locked.c_str(), 0);
  const bool root = geteuid() == 0;  // root reads it all the same
  auto view = ViewOf({tree.Path("gone"), tree.Folder("dir"), fifo, locked, "/dev/zero",
                      tree.File("last", "abc")});
  RunToEnd(view, "abc");
  Strings skipped = {tree.Path("gone") + ": No such file or directory",
                     tree.Path("dir") + ": Is a directory", fifo + ": not a regular file"};
  if (!root) skipped.push_back(locked + ": Permission denied");
  skipped.push_back("/dev/zero: not a regular file");
  EXPECT_EQ(view->Events("skip"), skipped);
  Strings results = {tree.Path("last")};
  if (root) results.insert(results.begin(), locked);
  EXPECT_EQ(view->Events("result"), results);
  EXPECT_EQ(view->Events().back(), "end");
}

TEST_F(SearchRun, ARejectedPatternEndsTheRunNormallyWithTheEnginesMessage) {
  auto view = ViewOf({tree.File("a", "abc")});
  RunToEnd(view, "*.txt");
  const Strings events = view->Events();
  ASSERT_EQ(view->Events("failed").size(), 1u);
  EXPECT_TRUE(view->Events("result").empty());
  EXPECT_EQ(Strings(events.end() - 3, events.end()), (Strings{"pos 0", "max 0", "end"}));
}

TEST_F(SearchRun, AFileTheEngineGivesUpOnIsSkipped) {
  auto view = ViewOf({tree.File("hard", std::string(5000, 'a')), tree.File("easy", "aab")});
  // A comment keeps it on Boost alone: no translation, and no filter that would find no "b".
  RunToEnd(view, "(?#on Boost alone)(a*)*(?=b)b");
  ASSERT_EQ(view->Events("skip").size(), 1u);
  EXPECT_EQ(view->Events("skip")[0].rfind(tree.Path("hard") + ": ", 0), 0u);
  EXPECT_EQ(view->Events("result"), (Strings{tree.Path("easy")}));
}

TEST_F(SearchRun, PatternModeComparesBytes) {
  auto view = ViewOf({tree.File("a", "Foo and bar"), tree.File("b", "FOO and bar"),
                      tree.File("c", "")});
  RunToEnd(view, "Foo.*bar");
  EXPECT_EQ(view->Events("result"), (Strings{tree.Path("a")}));
  RunToEnd(view, "a*");  // matches the empty string, so every file
  EXPECT_EQ(view->Events("result").size(), 4u);
}

TEST_F(SearchRun, AListClearedDuringTheRunEndsItNormally) {
  auto view = ViewOf({tree.File("a", "abc"), tree.File("b", "abc"), tree.File("c", "abc")});
  view->beforeFileAt = [&](std::size_t i) {
    if (i == 1) view->files.Clear();  // clear all, while the first file is searched
  };
  RunToEnd(view, "abc");
  EXPECT_EQ(view->Events("result"), (Strings{tree.Path("a")}));
  EXPECT_EQ(view->Events().back(), "end");
  EXPECT_TRUE(view->Events("failed").empty());
}

TEST_F(SearchRun, AMatchWhoseNameIsGoneWhenReportedEndsTheRunNormally) {
  auto view = ViewOf({tree.File("a", "abc"), tree.File("b", "abc")});
  int calls = 0;
  view->beforeFileAt = [&](std::size_t) {
    if (++calls == 2) view->files.Clear();  // between the test and the report
  };
  RunToEnd(view, "abc");
  EXPECT_TRUE(view->Events("result").empty());
  EXPECT_EQ(view->Events().back(), "end");
}

TEST_F(SearchRun, AnEmptyListEndsTheRunAtOnce) {
  auto view = ViewOf({});
  RunToEnd(view, "abc");
  EXPECT_EQ(view->Events(), (Strings{"max 0", "pos 0", "pos 0", "max 0", "end"}));
}

TEST_F(SearchRun, FilesDroppedDuringTheRunAreSearchedToo) {
  auto view = ViewOf({tree.File("a", "abc")});
  const std::string late = tree.File("late", "abc");
  view->beforeFileAt = [&](std::size_t i) {
    if (i == 1 && view->files.Count() == 1) view->files.Append(late);
  };
  RunToEnd(view, "abc");
  EXPECT_EQ(view->Events("result"), (Strings{tree.Path("a"), late}));
  EXPECT_EQ(view->Events("max").front(), "0");  // the maximum stays as it was set
}

TEST_F(SearchRun, ReadingModesDecodeTheirOwnEncoding) {
  SetAnsiCodePage("CP936");
  const std::string gbkFile = tree.File("gbk", "x\xD6\xD0\xCE\xC4y");       // 中文 in GBK
  const std::string utf8File = tree.File("utf8", "x\xE4\xB8\xAD\xE6\x96\x87y");  // 中文 in UTF-8
  auto ansi = ViewOf({gbkFile, utf8File});
  RunToEnd(ansi, "中文");
  EXPECT_EQ(ansi->Events("result"), (Strings{gbkFile}));
  EXPECT_EQ(SearchText, "\xD6\xD0\xCE\xC4");
  auto utf8 = ViewOf({gbkFile, utf8File});
  RunToEnd(utf8, "中文", true);
  EXPECT_EQ(utf8->Events("result"), (Strings{utf8File}));
  EXPECT_EQ(Utf8Mode, 1);
}

TEST_F(SearchRun, ARunStoppedNowTouchesTheViewNoMore) {
  auto view = ViewOf({tree.File("a", "abc"), tree.File("b", "abc")});
  {
    SThread worker(true, Typed("abc"), view->View());
    worker.Stop(StopToken::Level::Now);
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
  }
  // Stopped before its first file, or even before its pattern was ready: never its end.
  const Strings events = view->Events();
  const Strings before = {"max 1", "pos 0"};
  EXPECT_LE(events.size(), before.size());
  EXPECT_TRUE(std::equal(events.begin(), events.end(), before.begin())) << events.size();
}

// Boost on content that makes it backtrack for seconds before its own bound gives up: a stop
// ends the run within a fraction of a second all the same, with the end-of-run steps, and the
// file is neither a result nor skipped.
TEST_F(SearchRun, AStopEndsARunInTheMiddleOfTheEnginesSearch) {
  std::string content;
  while (content.size() < (std::size_t(1) << 20)) content += "aaaaaaaaac";
  const std::string slow = tree.File("slow", content);
  auto view = ViewOf({slow});
  SThread worker(false, Typed("(a*)*(?=b)c"), view->View());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(worker.Finished()) << "the engine gave up too soon to show a stop";
  const auto stopped = std::chrono::steady_clock::now();
  worker.Stop(StopToken::Level::AfterFile);
  worker.WaitFor();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  std::printf("[ engine   ] a stop ended the run %.3f s into Boost's search\n", seconds);
  // The events show the stop ended Boost's search: had Boost gone on to its own bound, the file
  // would be skipped. The bound catches only a hang.
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(view->Events(), (Strings{"max 0", "pos 0", "pos 0", "max 0", "end"}));
}

// A pattern whose compiling takes Hyperscan most of a second: a stop right after the start ends
// the run at once, and the plan is let go to end on its own; until it has, the process may
// only end without its static destructors.
TEST_F(SearchRun, AStopEndsARunWhileItsPatternIsCompiled) {
  auto view = ViewOf({tree.File("a", "abc")});
  const auto started = std::chrono::steady_clock::now();
  SThread worker(false, Typed("([a-z]{1,100}\\d){190}x*"), view->View());
  worker.Stop(StopToken::Level::AfterFile);
  worker.WaitFor();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ engine   ] a stop ended the run %.3f s after its start\n", seconds);
  EXPECT_EQ(view->Events(), (Strings{"max 0", "pos 0", "pos 0", "max 0", "end"}));
  // The run ended while its plan was still being made: it did not wait for the compile, however
  // slow the machine. The bound catches only a hang.
  EXPECT_TRUE(SThread::PlansLeftRunning());
  EXPECT_LT(seconds, 10.0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SThread::PlansLeftRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(SThread::PlansLeftRunning()) << "the plan let go never ended";
}
