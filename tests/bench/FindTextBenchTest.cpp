#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/BenchRun.h"
#include "tests/support/TempTree.h"

TEST(BenchCommandLine, PrintsResultsInListOrderAndFiguresOnStderr) {
  TempTree tree;
  const std::string dir = tree.Folder("dir");
  tree.File("dir/sub/hit", "a needle here");
  tree.File("dir/miss", "nothing");
  const std::string single = tree.File("single", "NEEDLE");
  // Walked first, or searched while the drop is walked: the same results in the same order.
  for (const std::string when : {"", "--search-while-dropping"}) {
    std::vector<std::string> args = {"--codepage", "CP1252", "--text", "needle", single, dir,
                                     tree.Path("missing")};
    if (!when.empty()) args.insert(args.begin(), when);
    const BenchRun outcome = RunBench(args, tree);
    EXPECT_EQ(outcome.status, 3) << when;  // the missing path
    EXPECT_EQ(outcome.out, single + "\n" + dir + "/sub/hit\n") << when;
    for (const char* figure : {"files listed: 3", "expanding:", "searching:", "bytes read:",
                               "peak resident memory:"})
      EXPECT_NE(outcome.err.find(figure), std::string::npos) << figure << "\n" << outcome.err;
  }
}

TEST(BenchCommandLine, ExitStatusTellsHowTheRunEnded) {
  TempTree tree;
  const std::string file = tree.File("f", "abc");
  const BenchRun rejected = RunBench({"--text", "*abc", file}, tree);
  EXPECT_EQ(rejected.status, 1);
  EXPECT_NE(rejected.err.find("error: "), std::string::npos);
  // A path that names nothing is skipped as the window skips it, and said, with status 3.
  const BenchRun missing = RunBench({"--text", "abc", tree.Folder("d"), file, file + "x"}, tree);
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.out, file + "\n");
  EXPECT_NE(missing.err.find("not found: " + file + "x: "), std::string::npos) << missing.err;
  EXPECT_EQ(RunBench({"--text", "abc", tree.Folder("d"), file}, tree).status, 0);
  EXPECT_EQ(RunBench({"--text"}, tree).status, 2);
  EXPECT_EQ(RunBench({"--threads", "", "--text", "a", file}, tree).status, 2);
  EXPECT_EQ(RunBench({"--threads", "x", "--text", "a", file}, tree).status, 2);
  EXPECT_EQ(RunBench({file}, tree).status, 2);
  EXPECT_EQ(RunBench({"--bogus", "--text", "a", file}, tree).status, 2);
  EXPECT_EQ(RunBench({"--codepage", "NO-SUCH-PAGE", "--text", "a", file}, tree).status, 2);
}

// An engine's message quotes the pattern in the code page, where a character the code page lacks
// has a stand-in: the text as typed follows it.
TEST(BenchCommandLine, AnErrorShowsTheTextAsTyped) {
  TempTree tree;
  const std::string file = tree.File("f", "abc");
  const BenchRun run = RunBench({"--codepage", "CP936", "--text", "*\xF0\x9F\x98\x80", file}, tree);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("[the text as typed: *\xF0\x9F\x98\x80]"), std::string::npos) << run.err;
}

TEST(BenchCommandLine, TakesTheTextAsTypedInEitherMode) {
  TempTree tree;
  const std::string gbk = tree.File("gbk", "\xD6\xD0\xCE\xC4");
  const std::string utf8 = tree.File("utf8", "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(RunBench({"--codepage", "CP936", "--text", "中文", gbk, utf8}, tree).out, gbk + "\n");
  EXPECT_EQ(RunBench({"--utf8", "--codepage", "CP936", "--text", "中文", gbk, utf8}, tree).out,
            utf8 + "\n");
}
