// Folder expansion lists the same paths, in the same order, whether folders are read ahead on
// threads or by the walk alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "tests/support/TempTree.h"
#include "search/FileList.h"
#include "search/walk/FolderWalk.h"
#include "tests/support/StoppingOutput.h"

using Strings = std::vector<std::string>;

namespace {

// The walk stopped after `batches` batches of files, or not at all.
Strings Walk(const std::string& folder, FolderReadAheadUse use, int batches = INT_MAX) {
  StoppingOutput out(batches);
  WalkFolder(folder, out, out.stop, use);
  return out.list.Slice(0, SIZE_MAX);
}

// A wide, deep and tangled tree: what the threads read ahead must be taken in the walk's order,
// routes to a folder met twice must resolve as without them, and failures must cost the same.
void MakeTangledTree(const TempTree& tree) {
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 8; ++b) {
      const std::string folder = "w" + std::to_string(a) + "/s" + std::to_string(b);
      tree.File(folder + "/f", "x");
      tree.File(folder + "/g", "x");
      if (b % 3 == 0) tree.File(folder + "/.dot/hidden", "x");
      if (b % 4 == 1) tree.Link(folder + "/back", tree.Path("w" + std::to_string(a)));
      if (b % 4 == 2) tree.Link(folder + "/across", tree.Path("w" + std::to_string((a + 5) % 12)));
    }
  // A ladder of two links a level: many routes to the same few folders.
  tree.LinkLadder("ladder", 12, "x");
  // Entries that cannot be entered, even by root: a link loop, a dangling link, a link through
  // a file.
  tree.Link("bad/loop1", "loop2");
  tree.Link("bad/loop2", "loop1");
  tree.Link("bad/dangling", tree.Path("nowhere"));
  tree.Link("bad/through-file", tree.Path("w0/s0/f/x"));
  tree.File("bad/ok/f", "x");
  if (geteuid() != 0) {
    tree.File("closed/inner/f", "x");
    chmod(tree.Path("closed/inner").c_str(), 0);
  }
  // Deeper than the read-ahead goes and than the walk holds open, with files on the way.
  std::string deep = "deep";
  for (int level = 0; level < 80; ++level) {
    deep += "/d" + std::to_string(level % 10);
    if (level % 7 == 0) tree.File(deep + "/f", "x");
    if (level % 11 == 0) tree.File(deep + "/side/f", "x");
  }
}

}  // namespace

TEST(FolderReadAhead, ListsWhatTheWalkAloneLists) {
  TempTree tree;
  MakeTangledTree(tree);
  const Strings alone = Walk(tree.Root(), FolderReadAheadUse::Never);
  ASSERT_GT(alone.size(), 200u);
  // The threads' timing varies from one walk to the next.
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(Walk(tree.Root(), FolderReadAheadUse::Always), alone) << round;
    EXPECT_EQ(Walk(tree.Root(), FolderReadAheadUse::WhenReadsBlock), alone) << round;
  }
  for (const char* sub : {"ladder/L0", "deep", "w3", "bad"})
    EXPECT_EQ(Walk(tree.Path(sub), FolderReadAheadUse::Always),
              Walk(tree.Path(sub), FolderReadAheadUse::Never))
        << sub;
}

TEST(FolderReadAhead, AWalkEndedEarlyKeepsTheSameFirstPaths) {
  TempTree tree;
  MakeTangledTree(tree);
  for (int batches : {0, 1, 7, 40, 150}) {
    const Strings alone = Walk(tree.Root(), FolderReadAheadUse::Never, batches);
    EXPECT_EQ(Walk(tree.Root(), FolderReadAheadUse::Always, batches), alone) << batches;
  }
}
