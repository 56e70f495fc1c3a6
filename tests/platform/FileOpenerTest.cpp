// Opening a listed file: only regular files, only the file that was looked at, and never a kernel
// file whose reading disturbs the system, however the path is spelt or swapped meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/FileOpener.h"
#include "tests/support/TempTree.h"

TEST(FileOpener, OnlyRegularFilesAreOpened) {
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
    for (const OpenFile& opened : {OpenForReading(c.path), opener.Open(c.path)}) {
      EXPECT_EQ(opened.Reason(), c.reason) << c.path;
      EXPECT_EQ(opened.Ok(), c.reason.empty()) << c.path;
      if (opened.Ok()) {
        EXPECT_TRUE(S_ISREG(opened.Stat().st_mode)) << c.path;
      }
    }
  }
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
  close(watch);
}

TEST(FileOpener, AFileSwappedForADeviceIsNeverOpenedAsOne) {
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
    const OpenFile file = i % 2 ? opener.Open(path) : OpenForReading(path);
    if (file.Ok()) {
      ++opened;
      EXPECT_TRUE(S_ISREG(file.Stat().st_mode));
    } else if (file.Reason() == "changed while it was opened") {
      ++changed;
    } else {
      ++refused;
      EXPECT_TRUE(file.Reason() == "not a regular file" ||
                  file.Reason() == "No such file or directory")
          << file.Reason();
    }
  }
  done = true;
  swapper.join();
  EXPECT_GT(opened, 0);
  std::printf("opened %d, refused %d, changed while opened %d\n", opened, refused, changed);
}
