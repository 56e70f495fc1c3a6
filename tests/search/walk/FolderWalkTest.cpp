/*
 * Checks folder expansion by building small trees in scratch folders and comparing the listed
 * paths with an expected list. Most tests go through FindAllFiles; the one about stopping calls
 * WalkFolder directly, with an output that ends the walk. Where order matters, the expected list
 * comes from a simple recursive walk over the same tree, so a tree must not change between the two
 * walks. One such reference walk keeps no record of folders; the other remembers device and inode,
 * and so copes with links that loop.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/TempTree.h"
#include "search/FileList.h"
#include "search/FindTools.h"
#include "search/walk/FolderWalk.h"
#include "tests/support/StoppingOutput.h"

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
  // Follows links and remembers no folder, so it suits only trees without links that lead back up.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The dot test applies to folders alone: .hidden is listed, while the contents of .git would
    // not be.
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
  // Guards against both walks agreeing on too little: nine files were made, the two dot files
  // among them.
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
  // Strictly less, so that the zeroed address keeps a terminating zero after the copied path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  tree.Link("zero", "/dev/zero");
  tree.Link("dangling", tree.Path("nowhere"));
  const std::string linked = tree.Link("linked", file);  // a link to a file is a file
  // Sorted because the file system may return the two names in either order.
  Strings listed = Expand(tree.Root());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Strings{file, linked}));
  close(s);
}

TEST(FindAllFiles, EntersFolderLinksButWalksEachFolderOnce) {
  TempTree tree;
  const std::string file = tree.File("real/sub/f", "x");
  // A relative target is resolved from the link's own folder, so ".." in real/sub means real.
  tree.Link("real/sub/loop", "..");    // back to real: already walked
  tree.Link("real/sub/self", ".");
  tree.Link("again", "real");          // a second way to the same folder adds nothing
  const Strings listed = Expand(tree.Root());
  // Whichever route the file system lists first.
  ASSERT_EQ(listed.size(), 1u);
  // If "again" is met before "real", the folder is entered through the link and the file carries
  // that route's path.
  EXPECT_TRUE(listed[0] == file || listed[0] == tree.Path("again/sub/f")) << listed[0];
  // Dropped on its own, the link is walked as the folder it leads to.
  EXPECT_EQ(Expand(tree.Path("again")), Strings{tree.Path("again/sub/f")});
}

TEST(FindAllFiles, AFolderThatCannotBeReadAddsNothing) {
  TempTree tree;
  EXPECT_EQ(Expand(tree.Path("missing")), Strings{});
  EXPECT_EQ(Expand(""), Strings{});
  // Root can read a folder whatever its mode, so this part would prove nothing there.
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
  // Stopped after the k-th batch of files: the list is what the walk listed until then.
  for (int batches = 0; batches <= 6; ++batches) {
    StoppingOutput out(batches);
    WalkFolder(tree.Root(), out, out.stop);
    const Strings listed = out.list.Slice(0, SIZE_MAX);
    // An empty list passes as a prefix too; the count of batches taken below shows how far the
    // walk got.
    EXPECT_EQ(listed, Strings(whole.begin(), whole.begin() + listed.size())) << batches;
    // The five files lie in five different folders, one batch each: a limit of 3 takes 3, a limit
    // of 6 still takes 5.
    EXPECT_EQ(out.taken, std::min(batches, 5)) << "went on after the stop";
    if (batches >= 5) {
      EXPECT_EQ(listed, whole);
    }
  }
}

// Against a plain recursive walk (readdir order, stat on every entry).
namespace {

// Each real folder once, by the first route in walking order.
void PlainWalk(std::string folder, std::vector<std::string>& out,
               std::set<std::pair<dev_t, ino_t>>& visited) {
  // Needs a non-empty folder. With the slash settled here, root and root/ give the same paths.
  if (folder.back() != '/') folder += '/';
  struct stat self;
  if (stat(folder.c_str(), &self) != 0) return;
  // Marked before its entries are read, so a link back to a folder still being walked ends here.
  // The device is part of the key because inode numbers are unique only within one file system.
  if (!visited.emplace(self.st_dev, self.st_ino).second) return;
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* d = readdir(dir)) names.push_back(d->d_name);
    // Closed before going deeper, so the recursion holds one folder open at a time, however deep
    // the tree.
    closedir(dir);
  }
  for (const std::string& name : names) {
    struct stat st;
    // Follows links, so a link counts as what it leads to; a broken one fails here and is skipped.
    if (stat((folder + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) out.push_back(folder + name);
    // The dot test also keeps out "." and "..", which readdir returns.
    if (S_ISDIR(st.st_mode) && name[0] != '.') PlainWalk(folder + name, out, visited);
  }
}

TEST(FolderExpansion, DepthFirstInReaddirOrderWithoutDotFoldersOrLoops) {
  // mkdtemp writes the final name into this string, so it must be modifiable.
  std::string name = ScratchPattern("findtext-walk");
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const std::string root = name;
  auto file = [&](const std::string& p) { std::ofstream(root + "/" + p) << "x"; };
  // Parents come before children, as mkdir makes one level at a time.
  for (const char* d : {"a", "a/b", "a/b/c", "a/.git", "e", "e/f", "empty", "empty/inner"})
    mkdir((root + "/" + d).c_str(), 0700);
  for (const char* f : {"1", ".hidden", "a/2", "a/3", "a/b/4", "a/b/c/5", "a/.git/no", "e/6",
                        "e/f/7", "z"})
    file(f);
  for (int k = 0; k < 40; ++k) file("e/many" + std::to_string(k));
  ASSERT_EQ(symlink((root + "/a").c_str(), (root + "/a/b/c/up").c_str()), 0);  // a loop
  ASSERT_EQ(symlink((root + "/e/f").c_str(), (root + "/link").c_str()), 0);    // entered
  ASSERT_EQ(symlink((root + "/1").c_str(), (root + "/e/filelink").c_str()), 0);
  ASSERT_EQ(symlink((root + "/gone").c_str(), (root + "/broken").c_str()), 0);
  mkfifo((root + "/a/fifo").c_str(), 0600);

  std::vector<std::string> expected;
  std::set<std::pair<dev_t, ino_t>> visited;
  PlainWalk(root, expected, visited);
  ASSERT_EQ(expected.size(), 50u);  // 9 files, 40 more, the file link; e/f by one route only

  for (const std::string& dropped : {root, root + "/"}) {
    FileList list;
    TFindTools().FindAllFiles(dropped, list);
    // The bound is far above the 50 expected, so surplus paths would show up as a difference.
    EXPECT_EQ(list.Slice(0, 1000), expected) << dropped;
  }
  // Removes the links themselves, not what they lead to.
  std::filesystem::remove_all(root);
}

}  // namespace
