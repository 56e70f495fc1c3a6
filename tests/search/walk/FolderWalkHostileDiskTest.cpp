// What a hostile disk does to the folder walk: link graphs whose routes multiply, paths beyond
// the system's limit, trees deeper than the folders a walk holds open, and procfs's links.
// Drops that could run away are run through findtext-bench under a hard time bound.
#include <fcntl.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/FileOpener.h"
#include "tests/support/BenchRun.h"
#include "tests/support/TempTree.h"
#include "search/walk/DroppedItem.h"
#include "search/FileList.h"

using Strings = std::vector<std::string>;

namespace {

BenchRun Bench(const std::string& text, const std::string& path, const TempTree& tree) {
  return RunBench({"--codepage", "CP1252", "--text", text, path}, tree);
}

// Makes folders one inside the other, each opened from its parent (a path beyond PATH_MAX
// cannot be made by name), and a file at the bottom; returns the file's path.
std::string MakeDeep(const std::string& top, const Strings& names, const std::string& content) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  std::string path = top;
  for (const std::string& name : names) {
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/" + name;
  }
  const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (write(file, content.data(), content.size()) != ssize_t(content.size())) path.clear();
  close(file);
  close(fd);
  return path + "/f";
}

Strings Expand(const std::string& folder) {
  FileList list;
  TakeDroppedItem(folder, list);
  return list.Slice(0, SIZE_MAX);
}

}  // namespace

TEST(HostileDisk, LinkGraphsCostWhatTheRealTreeCosts) {
  TempTree tree;
  // Forty levels of two links each to the next: 2^40 routes to L40/f, one real file.
  tree.LinkLadder("d", 40, "needle");
  // Links back into the tree, to its top and to each other.
  tree.File("loop/x/f", "needle");
  tree.Link("loop/x/up", "..");
  tree.Link("loop/x/top", tree.Path("loop"));
  tree.Link("loop/y", "x");
  struct Case {
    std::string dropped;
    std::size_t listed;
  } cases[] = {{"d/L0", 1}, {"d/L18", 1}, {"d/L39", 1}, {"d", 1}, {"loop", 1}};
  for (const Case& c : cases) {
    const BenchRun run = Bench("needle", tree.Path(c.dropped), tree);
    EXPECT_EQ(run.status, 0) << c.dropped << "\n" << run.err;
    EXPECT_EQ(run.Figure("files listed"), std::to_string(c.listed)) << c.dropped;
    ASSERT_EQ(run.found.size(), c.listed) << c.dropped;
  }
  // The route taken is a real one: the file is found through it.
  EXPECT_EQ(Expand(tree.Path("d/L38")).size(), 1u);
}

TEST(HostileDisk, PathsBeyondTheSystemsLimitAreWalkedAndSearched) {
  TempTree tree;
  // 25 folders of 200-byte names: the file's path is over 5,000 bytes.
  Strings names;
  for (char c = 'a'; c < 'a' + 25; ++c) names.push_back(std::string(200, c));
  const std::string deep = MakeDeep(tree.Folder("top"), names, "a needle at the bottom");
  ASSERT_GT(deep.size(), std::size_t(PATH_MAX));
  const BenchRun run = Bench("needle", tree.Path("top"), tree);
  EXPECT_EQ(run.Figure("files listed"), "1") << run.err;
  EXPECT_EQ(run.found, Strings{deep});

  // Dropped by itself, the long path is taken and searched too; one whose folder is gone is
  // skipped with its reason.
  EXPECT_EQ(Expand(deep), Strings{deep});
  EXPECT_EQ(Bench("needle", deep, tree).found, Strings{deep});
  const std::string gone = deep.substr(0, deep.size() - 2) + "x/f";
  FileOpener opener;
  for (const OpenFile& missing : {OpenForReading(gone), opener.Open(deep), opener.Open(gone)}) {
    if (!missing.Ok()) {
      EXPECT_EQ(missing.Reason(), "No such file or directory");
    }
  }
}

TEST(HostileDisk, TreesDeeperThanTheFoldersHeldOpenAreWalkedWhole) {
  TempTree tree;
  // 150 levels of 50-byte names, each level holding a file and a side folder with a file: the
  // walk closes upper folders on the way down and opens them again on the way back up.
  for (bool sideFirst : {true, false}) {
    const std::string top = tree.Folder(sideFirst ? "s" : "c");
    std::string folder = top;
    std::size_t files = 0;
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 150; ++level) {
      const std::string chain = std::string(49, 'n') + char('a' + level % 26);
      if (!sideFirst) mkdirat(fd, chain.c_str(), 0755);
      mkdirat(fd, "side", 0755);
      close(openat(fd, "side/f", O_WRONLY | O_CREAT, 0644));
      close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
      files += 2;
      if (sideFirst) mkdirat(fd, chain.c_str(), 0755);
      const int next = openat(fd, chain.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
      folder += "/" + chain;
    }
    close(fd);
    ASSERT_GT(folder.size(), std::size_t(PATH_MAX));
    const Strings listed = Expand(top);
    EXPECT_EQ(listed.size(), files) << sideFirst;
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), files);
    EXPECT_EQ(OpenForReading(listed.back()).Reason(), "");
  }
}

// A chain of folders far deeper than a thread's stack would hold were the walk to go down it by
// calling itself: walked whole on a thread of a small stack, found by findtext-bench too.
TEST(HostileDisk, ChainsDeeperThanAStackWouldHoldAreWalked) {
  TempTree tree;
  const Strings files = tree.Chain("deep", 20000, 5000, "a needle");
  Strings listed;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  struct Walk {
    std::string top;
    Strings* listed;
  } walk{tree.Path("deep"), &listed};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* w = static_cast<Walk*>(arg);
                  *w->listed = Expand(w->top);
                  return nullptr;
                },
                &walk),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(listed, files);
  EXPECT_EQ(Bench("needle", tree.Path("deep"), tree).found, files);
}

TEST(HostileDisk, ProcessLinksInProcfsAreNotEntered) {
  // /proc/self/cwd, root and fd/ lead to folders of the disk, under paths that end with this
  // process; a drop of /proc/self lists no file beneath them (a link to a file is a file).
  struct stat st;
  if (stat("/proc/self/status", &st) != 0) GTEST_SKIP() << "no /proc";
  TempTree tree;
  tree.File("held/f", "x");
  const int held = open(tree.Path("held").c_str(), O_RDONLY | O_DIRECTORY);  // in fd/
  for (const std::string& path : Expand("/proc/self")) {
    EXPECT_NE(path.rfind("/proc/self/cwd/", 0), 0u) << path;
    EXPECT_NE(path.rfind("/proc/self/root/", 0), 0u) << path;
    EXPECT_EQ(path.find("/held/"), std::string::npos) << path;
    const std::size_t fd = path.find("/fd/");
    if (fd != std::string::npos) {
      EXPECT_EQ(path.find('/', fd + 4), std::string::npos) << path;
    }
  }
  close(held);
}
