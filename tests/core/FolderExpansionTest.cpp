// Folder expansion against a plain recursive walk (readdir order, stat on every entry).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/FileList.h"
#include "search/FindTools.h"
#include "tests/core/TempTree.h"

namespace {

// Each real folder once, by the first route in walking order.
void PlainWalk(std::string folder, std::vector<std::string>& out,
               std::set<std::pair<dev_t, ino_t>>& visited) {
  // Paths are built by appending a name straight to folder, so the walk adds the slash only where
  // none is given. The folder must not be empty, since back() reads its last character.
  if (folder.back() != '/') folder += '/';
  struct stat self;
  if (stat(folder.c_str(), &self) != 0) return;
  // Device and inode name the real folder whatever route led to it. The pair goes in before the
  // entries are read, so a/b/c/up, which leads back to a, returns here instead of recursing
  // without end.
  if (!visited.emplace(self.st_dev, self.st_ino).second) return;
  std::vector<std::string> names;
  // All names are read and the folder is closed before any descent, so recursion holds no folder
  // open. One that cannot be opened adds nothing.
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* d = readdir(dir)) names.push_back(d->d_name);
    closedir(dir);
  }
  for (const std::string& name : names) {
    struct stat st;
    if (stat((folder + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) out.push_back(folder + name);
    // The dot test also drops "." and "..", which readdir returns. It applies to folders only:
    // .hidden is a file and was listed above.
    if (S_ISDIR(st.st_mode) && name[0] != '.') PlainWalk(folder + name, out, visited);
  }
}

TEST(FolderExpansion, DepthFirstInReaddirOrderWithoutDotFoldersOrLoops) {
  std::string name = ScratchPattern("findtext-walk");
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  // mkdtemp fills in the name in place, so the copy has to come after it.
  const std::string root = name;
  auto file = [&](const std::string& p) { std::ofstream(root + "/" + p) << "x"; };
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
  // A count worked out by hand keeps the comparison below from passing on two equally short lists.
  ASSERT_EQ(expected.size(), 50u);  // 9 files, 40 more, the file link; e/f by one route only

  for (const std::string& dropped : {root, root + "/"}) {
    FileList list;
    TFindTools().FindAllFiles(dropped, list);
    EXPECT_EQ(list.Slice(0, 1000), expected) << dropped;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
