#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/core/TempTree.h"
#include "search/FileList.h"
#include "search/FindTools.h"

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

Strings Expand(const std::string& folder) {
  FileList list;
  TFindTools().FindAllFiles(folder, list);
  return list.Slice(0, SIZE_MAX);
}

// The order to expect: entries as the file system returns them, a subfolder's files where the
// subfolder is met.
void Walk(const std::string& folder, Strings& out) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file()) out.push_back(folder + "/" + name);
    else if (entry.is_directory() && name[0] != '.') Walk(folder + "/" + name, out);
  }
}

}  // namespace

TEST(FindAllFiles, ListsEveryFileDepthFirstInTheFileSystemsOrder) {
  TempTree tree;
  for (const char* name : {"a.txt", "z/1", "z/2/deep", "z/3", ".hidden", "m/.dotfile", "b",
                           "c/d/e/f", "c/g"})
    tree.File(name, "x");
  tree.Folder("empty/emptier");
  Strings expected;
  Walk(tree.Root(), expected);
  EXPECT_EQ(Expand(tree.Root()), expected);
  EXPECT_EQ(Expand(tree.Root() + "/"), expected);  // one "/" between folder and name
  EXPECT_EQ(expected.size(), 9u);
  EXPECT_EQ(Expand(tree.Folder("empty")), Strings{});
}

TEST(FindAllFiles, LeavesOutDotFolders) {
  TempTree tree;
  tree.File(".git/config", "x");
  tree.File("a/.cache/x", "x");
  const std::string kept = tree.File("a/.kept", "x");
  EXPECT_EQ(Expand(tree.Root()), Strings{kept});
}

TEST(FindAllFiles, ListsOnlyRegularFiles) {
  TempTree tree;
  const std::string file = tree.File("f", "x");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tree.Path("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  tree.Link("zero", "/dev/zero");
  tree.Link("dangling", tree.Path("nowhere"));
  const std::string linked = tree.Link("linked", file);  // a link to a file is a file
  Strings listed = Expand(tree.Root());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Strings{file, linked}));
  close(s);
}

TEST(FindAllFiles, EntersFolderLinksButWalksEachFolderOnce) {
  TempTree tree;
  const std::string file = tree.File("real/sub/f", "x");
  tree.Link("real/sub/loop", "..");    // back to real: already walked
  tree.Link("real/sub/self", ".");
  tree.Link("again", "real");          // a second way to the same folder adds nothing
  const Strings listed = Expand(tree.Root());
  // Whichever route the file system lists first.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0] == file || listed[0] == tree.Path("again/sub/f")) << listed[0];
  // Dropped on its own, the link is walked as the folder it leads to.
  EXPECT_EQ(Expand(tree.Path("again")), Strings{tree.Path("again/sub/f")});
}

TEST(FindAllFiles, AFolderThatCannotBeReadAddsNothing) {
  TempTree tree;
  EXPECT_EQ(Expand(tree.Path("missing")), Strings{});
  EXPECT_EQ(Expand(""), Strings{});
  if (geteuid() != 0) {
    tree.File("closed/f", "x");
    const std::string open = tree.File("open", "x");
    chmod(tree.Path("closed").c_str(), 0);
    EXPECT_EQ(Expand(tree.Root()), Strings{open});
  }
}

TEST(FindAllFiles, AWalkTheCallerEndsKeepsWhatItListed) {
  TempTree tree;
  for (const char* name : {"1", "a/2", "a/b/3", "c/4", "d/5"}) tree.File(name, "x");
  const Strings whole = Expand(tree.Root());
  ASSERT_EQ(whole.size(), 5u);
  // Asked before each folder: ending at the k-th folder leaves the list as it was then.
  for (int folders = 0; folders <= 6; ++folders) {
    FileList list;
    int asked = 0;
    TFindTools().FindAllFiles(tree.Root(), list, [&] { return asked++ < folders; });
    const Strings listed = list.Slice(0, SIZE_MAX);
    EXPECT_EQ(listed, Strings(whole.begin(), whole.begin() + listed.size())) << folders;
    if (folders == 0) {
      EXPECT_TRUE(listed.empty());
    }
    if (folders >= 5) {
      EXPECT_EQ(listed, whole);
    }
    EXPECT_LE(asked, folders + 1) << "asked again after it said to stop";
  }
}
