// What a hostile disk does to the folder walk and to opening files: link graphs whose routes
// multiply, paths beyond the system's limit, and files that are not what a path first showed.
// Drops that could run away are run through findtext-bench under a hard time bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/core/TempTree.h"
#include "platform/FileOpener.h"
#include "search/walk/DroppedItem.h"
#include "search/FileList.h"

using Strings = std::vector<std::string>;

namespace {

struct BenchRun {
  int status;
  Strings found;     // stdout, one path a line
  std::string err;   // figures and skipped files
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// findtext-bench killed after 60 s: a walk that never ends fails instead of hanging the suite.
BenchRun Bench(const std::string& text, const std::string& path, const TempTree& tree) {
  const std::string errPath = tree.Path("stderr.txt");
  const std::string command = "timeout -s KILL 60 " + Quote(FINDTEXT_BENCH) +
                              " --codepage CP1252 --text " + Quote(text) + " " + Quote(path) +
                              " 2>" + Quote(errPath);
  BenchRun run;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  run.status = WEXITSTATUS(pclose(pipe));
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) run.found.push_back(line);
  std::stringstream err;
  err << std::ifstream(errPath).rdbuf();
  run.err = err.str();
  return run;
}

std::string Figure(const std::string& err, const std::string& name) {
  const std::size_t at = err.find(name + ": ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 2;
  return err.substr(from, err.find('\n', from) - from);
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
    EXPECT_EQ(Figure(run.err, "files listed"), std::to_string(c.listed)) << c.dropped;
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
  EXPECT_EQ(Figure(run.err, "files listed"), "1") << run.err;
  EXPECT_EQ(run.found, Strings{deep});

  // Dropped by itself, the long path is taken and searched too; one whose folder is gone is
  // skipped with its reason.
  EXPECT_EQ(Expand(deep), Strings{deep});
  EXPECT_EQ(Bench("needle", deep, tree).found, Strings{deep});
  const std::string gone = deep.substr(0, deep.size() - 2) + "x/f";
  FileOpener opener;
  for (const OpenedFile& missing : {OpenForReading(gone), opener.Open(deep), opener.Open(gone)}) {
    if (missing.Ok()) {
      close(missing.fd);
      continue;
    }
    EXPECT_EQ(missing.reason, "No such file or directory");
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
    EXPECT_EQ(OpenForReading(listed.back()).reason, "");
  }
}

TEST(HostileDisk, OnlyRegularFilesAreOpened) {
  TempTree tree;
  const std::string file = tree.File("file", "text");
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path;
    std::string reason;  // "" when it is opened
  } cases[] = {
      {file, ""},
      {tree.Link("to-file", file), ""},
      {fifo, "not a regular file"},
      {tree.Link("to-null", "/dev/null"), "not a regular file"},
      {"/dev/tty", "not a regular file"},
      {tree.Folder("folder"), "Is a directory"},
      {tree.Path("missing"), "No such file or directory"},
      {tree.Path("missing") + "/f", "No such file or directory"},
      {file + "/f", "Not a directory"},
      {file + "/", "Not a directory"},
      // The kernel's log is consumed by reading it, under any name; plain /proc text is read.
      {"/proc/kmsg", "reading it consumes the kernel's log"},
      {tree.Link("to-kmsg", "/proc/kmsg"), "reading it consumes the kernel's log"},
      {"/proc/self/status", ""},
      {"/proc/self/environ", ""},
      {"/sys/kernel/tracing/trace_pipe", "a kernel tracing or debugging file"},
      {"/sys/kernel/debug/tracing/trace_pipe", "a kernel tracing or debugging file"},
  };
  // A FIFO that was opened shows it to inotify: it must be refused before it is opened.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  // Each path alone, and all through one opener, as a run's thread opens its files: the folder
  // it holds open changes between them and is kept between neighbours.
  FileOpener opener;
  for (const Case& c : cases) {
    struct stat st;
    if (c.path.rfind("/proc/", 0) == 0 || c.path.rfind("/sys/", 0) == 0 || c.path == "/dev/tty")
      if (stat(c.path.c_str(), &st) != 0) continue;  // not on this system
    for (const OpenedFile& opened : {OpenForReading(c.path), opener.Open(c.path)}) {
      EXPECT_EQ(opened.reason, c.reason) << c.path;
      EXPECT_EQ(opened.Ok(), c.reason.empty()) << c.path;
      if (opened.Ok()) {
        EXPECT_TRUE(S_ISREG(opened.st.st_mode)) << c.path;
        close(opened.fd);
      }
    }
  }
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
  close(watch);
}

TEST(HostileDisk, AFileSwappedForADeviceIsNeverOpenedAsOne) {
  TempTree tree;
  const std::string path = tree.File("f", "text");
  const std::string device = tree.Link("device", "/dev/null");
  std::atomic<bool> done{false};
  // Swaps the name between the file and a link to a device as fast as it can.
  std::thread swapper([&] {
    while (!done) renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, device.c_str(), RENAME_EXCHANGE);
  });
  int opened = 0, refused = 0, changed = 0;
  FileOpener opener;
  for (int i = 0; i < 20000; ++i) {
    const OpenedFile file = i % 2 ? opener.Open(path) : OpenForReading(path);
    if (file.Ok()) {
      ++opened;
      EXPECT_TRUE(S_ISREG(file.st.st_mode));
      close(file.fd);
    } else if (file.reason == "changed while it was opened") {
      ++changed;
    } else {
      ++refused;
      EXPECT_TRUE(file.reason == "not a regular file" || file.reason == "No such file or directory")
          << file.reason;
    }
  }
  done = true;
  swapper.join();
  EXPECT_GT(opened, 0);
  std::printf("opened %d, refused %d, changed while opened %d\n", opened, refused, changed);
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
