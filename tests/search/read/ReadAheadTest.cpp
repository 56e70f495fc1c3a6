// A search run with helper threads reading ahead makes exactly the calls on the search view that
// a run without them makes, in the same order, and reads the list anew as it goes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "search/FileList.h"
#include "tests/support/RecordingSearchView.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "search/SThread.h"
#include "search/read/RingReader.h"
#include "search/walk/DroppedItem.h"
#include "tests/support/TempTree.h"

namespace {

class ReadAheadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage("CP1252");
    std::string name = ScratchPattern("findtext-run");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Every third file holds the word; one listed file does not exist; one is a named pipe.
  std::vector<std::string> Files(const std::string& prefix, int count) {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
      if (k == 17) {
        paths.push_back(dir_ + "/" + prefix + "missing");
      } else if (k == 23) {
        const std::string fifo = dir_ + "/" + prefix + "fifo";
        mkfifo(fifo.c_str(), 0600);
        paths.push_back(fifo);
      } else {
        paths.push_back(Write(prefix + std::to_string(k),
                              std::string(k * 37 % 500, 'x') + (k % 3 == 0 ? "Needle" : "noodle")));
      }
    }
    return paths;
  }

  using Hook = std::function<void(RecordingSearchView&, SThread&, std::size_t)>;
  static std::shared_ptr<RecordingSearchView> Run(const std::vector<std::string>& paths,
                                                  unsigned helpers, const std::string& text,
                                                  Hook hook = {}) {
    auto view = std::make_shared<RecordingSearchView>();
    for (const std::string& path : paths) view->files.Append(path);
    return RunOn(view, helpers, text, ReadAhead::Reading::Chosen, hook);
  }
  // A run over a folder as a drop lists it: its plain files are opened without a look.
  static std::shared_ptr<RecordingSearchView> RunWalked(const std::string& folder,
                                                        unsigned helpers, const std::string& text,
                                                        ReadAhead::Reading reading) {
    auto view = std::make_shared<RecordingSearchView>();
    TakeDroppedItem(folder, view->files);
    return RunOn(view, helpers, text, reading, {});
  }
  static std::shared_ptr<RecordingSearchView> RunOn(std::shared_ptr<RecordingSearchView> view,
                                                    unsigned helpers, const std::string& text,
                                                    ReadAhead::Reading reading, Hook hook) {
    SThread worker(true, std::make_shared<const Query>(DecodeUtf8(text), false), view->View());
    if (hook) view->beforeFileAt = [&](std::size_t i) { hook(*view, worker, i); };
    worker.SetReadAheadThreads(helpers);
    worker.SetReading(reading);
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    coldFiles_ = worker.ColdFiles();
    warmedFiles_ = worker.WarmedFiles();
    return view;
  }

  // Puts the files out of the page cache, as after a reboot.
  static void Evict(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd < 0) continue;
      fdatasync(fd);
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      close(fd);
    }
  }

  static inline std::uint64_t coldFiles_ = 0;
  static inline std::uint64_t warmedFiles_ = 0;

  std::string dir_;
};

TEST_F(ReadAheadRun, HelpersChangeNothingTheViewSees) {
  const auto paths = Files("a", 300);
  const auto alone = Run(paths, 0, "needle");
  ASSERT_EQ(alone->Events("result").size(), 100u);
  ASSERT_EQ(alone->Log().back(), "end");
  for (unsigned helpers : {1u, 3u}) {
    for (int repeat = 0; repeat < 5; ++repeat)
      ASSERT_EQ(Run(paths, helpers, "needle")->Log(), alone->Log()) << helpers << " helpers";
  }
  // Pattern mode too: on Hyperscan, which helpers run as well, and on Boost (the look-ahead
  // keeps it there), which only the worker runs, behind the required-literal prefilter.
  for (const char* pattern : {"Nee*dle", "N(?=e)ee*dle"}) {
    const auto patternAlone = Run(paths, 0, pattern);
    EXPECT_EQ(patternAlone->Events("result"), alone->Events("result")) << pattern;
    EXPECT_EQ(Run(paths, 2, pattern)->Log(), patternAlone->Log()) << pattern;
  }
}

// Files as a walk lists them on a network file system: the run searches them on many more
// threads, in small batches, and the view sees what a run by the worker alone shows; a FIFO and
// a missing file among them are not read as what the walk said they were.
TEST_F(ReadAheadRun, NetworkedFilesChangeNothingTheViewSees) {
  const auto paths = Files("n", 300);
  const auto alone = Run(paths, 0, "needle");
  for (unsigned helpers : {0u, 1u}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      auto view = std::make_shared<RecordingSearchView>();
      for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string_view path = paths[k];
        const std::size_t slash = path.rfind('/') + 1;
        const std::vector<std::string_view> names{path.substr(slash)};
        const std::vector<char> kinds{k % 50 == 49 ? kOtherFile : kNetworkedFile};
        view->files.AppendInFolderSince(view->files.Clears(), path.substr(0, slash), names,
                                        &kinds);
      }
      EXPECT_EQ(RunOn(view, helpers, "needle", ReadAhead::Reading::Chosen, {})->Log(),
                alone->Log())
          << helpers << " helpers";
    }
  }
}

// A tree as a drop lists it, through io_uring and with system calls, by the worker alone and
// with helpers: the view sees the same calls in the same order. Small files in many batches,
// matches before, across and after the first read, zero bytes, empty files, a link (opened the
// careful way), a file that cannot be opened, a path beyond the system's limit.
TEST_F(ReadAheadRun, BothReadingsMakeTheSameCalls) {
  Files("a", 150);
  const std::string seam(64 << 10, 'x');
  Write("across-the-first-read", seam.substr(3) + "Needle" + seam);
  Write("after-a-chunk", std::string(300 << 10, 'y') + "needle");
  Write("zero-first", std::string("ab\0needle", 9) + seam);
  Write("empty", "");
  symlink((dir_ + "/a3").c_str(), (dir_ + "/link-to-a3").c_str());
  Write("closed", "needle");
  chmod((dir_ + "/closed").c_str(), 0);
  std::string deep = dir_;
  int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 30; ++level) {
    const std::string name(200, char('a' + level % 26));
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  const int deepFile = openat(fd, "deep", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(deepFile, "a needle", 8), 8);
  close(deepFile);
  close(fd);
  for (const char* text : {"needle", "Nee*dle", "N(?=e)ee*dle"}) {
    const auto alone = RunWalked(dir_, 0, text, ReadAhead::Reading::Calls);
    ASSERT_GE(alone->Events("result").size(), 50u) << text;
    for (ReadAhead::Reading reading : {ReadAhead::Reading::Calls, ReadAhead::Reading::Ring})
      for (unsigned helpers : {0u, 1u, 3u})
        EXPECT_EQ(RunWalked(dir_, helpers, text, reading)->Log(), alone->Log())
            << text << ", " << helpers << " helpers, "
            << (reading == ReadAhead::Reading::Ring ? "io_uring" : "calls");
  }
  chmod((dir_ + "/closed").c_str(), 0644);
}

// Files the walk saw as plain, swapped before the run reads them: for a FIFO (never waited
// for), a link to a device (never followed to it) and a link to a file (opened the careful way,
// and read), whichever reading.
TEST_F(ReadAheadRun, PlainFilesSwappedSinceTheWalkAreNotReadAsWhatTheyBecame) {
  for (const char* name : {"a", "fifo", "device", "link"}) Write(name, "a needle");
  const std::string target = Write("../findtext-target-" + std::to_string(getpid()), "needle");
  for (ReadAhead::Reading reading : {ReadAhead::Reading::Calls, ReadAhead::Reading::Ring}) {
    auto view = std::make_shared<RecordingSearchView>();
    TakeDroppedItem(dir_, view->files);
    ASSERT_EQ(view->files.Count(), 4u);
    for (const char* name : {"fifo", "device", "link"}) unlink((dir_ + "/" + name).c_str());
    mkfifo((dir_ + "/fifo").c_str(), 0600);
    symlink("/dev/zero", (dir_ + "/device").c_str());
    symlink(target.c_str(), (dir_ + "/link").c_str());
    const auto start = std::chrono::steady_clock::now();
    RunOn(view, 1, "needle", reading, {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::vector<std::string> results = view->Events("result"), skipped = view->Events("skip");
    std::sort(results.begin(), results.end());
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(results, (std::vector<std::string>{dir_ + "/a", dir_ + "/link"}));
    EXPECT_EQ(skipped, (std::vector<std::string>{dir_ + "/device: not a regular file",
                                                 dir_ + "/fifo: not a regular file"}));
    for (const char* name : {"fifo", "device", "link"}) {
      unlink((dir_ + "/" + name).c_str());
      Write(name, "a needle");
    }
  }
  unlink(target.c_str());
}

TEST_F(ReadAheadRun, ListReplacedDuringTheRunIsReadAnew) {
  const auto first = Files("a", 200);
  auto second = Files("b", 200);
  // The second list swaps which files hold the word.
  for (int k = 0; k < 200; ++k)
    if (k != 17 && k != 23) second[k] = Write("b" + std::to_string(k), k % 3 == 0 ? "no" : "NEEDLE");
  for (unsigned helpers : {0u, 1u, 3u}) {
    bool replaced = false;
    const auto view = Run(first, helpers, "needle", [&](RecordingSearchView& v, SThread&, std::size_t i) {
      if (i == 60 && !replaced) {
        replaced = true;
        v.files.Clear();
        for (const std::string& path : second) v.files.Append(path);
      }
    });
    std::vector<std::string> expected;
    for (int k = 0; k < 200; ++k) {
      if (k < 60 && k % 3 == 0 && k != 17 && k != 23) expected.push_back(first[k]);
      if (k >= 60 && k % 3 != 0 && k != 17 && k != 23) expected.push_back(second[k]);
    }
    EXPECT_EQ(view->Events("result"), expected) << helpers << " helpers";
    EXPECT_EQ(view->Log().back(), "end");
  }
}

TEST_F(ReadAheadRun, ClearedListStopAndAbandon) {
  const auto paths = Files("a", 200);
  for (unsigned helpers : {0u, 1u, 3u}) {
    // A cleared list ends the run normally at the next file.
    auto view = Run(paths, helpers, "needle", [](RecordingSearchView& v, SThread&, std::size_t i) {
      if (i == 40) v.files.Clear();
    });
    EXPECT_EQ(view->Events("result").size(), 14u);
    EXPECT_EQ(view->Log().back(), "end");

    // Stop is seen between files.
    view = Run(paths, helpers, "needle", [](RecordingSearchView&, SThread& worker, std::size_t i) {
      if (i == 90) worker.Stop(StopToken::Level::AfterFile);
    });
    EXPECT_EQ(view->Events("result").size(), 30u);  // 0, 3, ... 87
    EXPECT_EQ(view->Log().back(), "end");

    // A stop "now" ends the run at once, without the end-of-run steps.
    view = Run(paths, helpers, "needle", [](RecordingSearchView&, SThread& worker, std::size_t i) {
      if (i == 50) worker.Stop(StopToken::Level::Now);
    });
    EXPECT_NE(view->Log().back(), "end");
    EXPECT_LE(view->Events("result").size(), 17u);
  }
}

TEST_F(ReadAheadRun, RejectedPatternEndsTheRunWithItsMessage) {
  const auto view = Run(Files("a", 10), 1, "*x");
  EXPECT_TRUE(view->Events("result").empty());
  ASSERT_GE(view->Events().size(), 3u);
  EXPECT_EQ(view->Events()[2].rfind("failed ", 0), 0u);
  EXPECT_EQ(view->Log().back(), "end");
}

}  // namespace

// On a cold disk threads bring the files ahead into the page cache; the run sees the same files
// in the same order, list changes included.
TEST_F(ReadAheadRun, AColdDiskChangesNothingTheViewSees) {
  const auto paths = Files("a", 300);
  const auto warm = Run(paths, 1, "needle");
  for (int round = 0; round < 3; ++round) {
    Evict(paths);
    EXPECT_EQ(Run(paths, 1, "needle")->Log(), warm->Log());
    EXPECT_GT(coldFiles_, 0u) << "the files were not cold";
  }
  // A list cleared and refilled while the files ahead are being warmed.
  const auto second = Files("b", 300);
  Evict(paths);
  Evict(second);
  const auto view = Run(paths, 1, "needle", [&](RecordingSearchView& v, SThread&, std::size_t i) {
    if (i == 100 && v.files.Count() == paths.size()) {
      v.files.Clear();
      for (const std::string& path : second) v.files.Append(path);
    }
  });
  std::vector<std::string> expected;
  for (const std::string& result : warm->Events("result"))
    if (std::find(paths.begin(), paths.begin() + 100, result) != paths.begin() + 100)
      expected.push_back(result);
  for (std::size_t k = 100; k < second.size(); ++k)
    if (k % 3 == 0 && k != 17 && k != 23) expected.push_back(second[k]);
  EXPECT_EQ(view->Events("result"), expected);
}

// Files whose first pages are in the page cache and the rest not, as memory pressure leaves
// them: a read asked of the cache alone stops short at the first page it lacks, which is not
// the end of the file. Both readings, plain and pattern mode, read such files whole.
TEST_F(ReadAheadRun, FilesPartlyInThePageCacheAreReadWhole) {
  const std::vector<std::string> paths = {
      Write("late", std::string(10000, 'x') + " needle " + std::string(3000, 'y')),
      Write("last-page", std::string(3 * 4096 - 7, 'x') + "needle."),  // a whole number of pages
      Write("far", std::string(200 << 10, 'x') + "needle"),
  };
  auto halfCold = [&] {
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY);
      char first[4096];
      ASSERT_EQ(pread(fd, first, sizeof first, 0), 4096);  // the first page in the cache
      fdatasync(fd);
      posix_fadvise(fd, 4096, 0, POSIX_FADV_DONTNEED);
      close(fd);
    }
  };
  halfCold();
  {
    const int fd = open(paths[0].c_str(), O_RDONLY);
    std::string all(1 << 16, '\0');
    const iovec vector{all.data(), all.size()};
    const ssize_t got = preadv2(fd, &vector, 1, 0, RWF_NOWAIT);
    close(fd);
    if (got < 0 || got >= 10000)
      GTEST_SKIP() << "this file system keeps every page in memory (tmpfs): nothing to show";
  }
  for (const char* text : {"needle", "nee*dle"})
    for (ReadAhead::Reading reading : {ReadAhead::Reading::Calls, ReadAhead::Reading::Ring}) {
      halfCold();
      std::vector<std::string> results = RunWalked(dir_, 1, text, reading)->Events("result");
      std::sort(results.begin(), results.end());
      EXPECT_EQ(results, (std::vector<std::string>{paths[2], paths[1], paths[0]}))
          << text << ", " << (reading == ReadAhead::Reading::Ring ? "io_uring" : "calls");
    }
}

// A warm tree with a cold patch at its start: the files ahead are warmed through the patch, and
// then, finding them in the page cache, the warming threads rest instead of opening every later
// file a second time.
TEST_F(ReadAheadRun, WarmingRestsPastAColdPatch) {
  const auto paths = Files("p", 2000);
  const auto warm = Run(paths, 1, "needle");
  Evict({paths.begin(), paths.begin() + 80});
  EXPECT_EQ(Run(paths, 1, "needle")->Log(), warm->Log());
  ASSERT_GT(coldFiles_, 0u) << "the files were not cold";
  EXPECT_GT(warmedFiles_, 0u);
  EXPECT_LT(warmedFiles_, 600u) << "the warming went on through the warm files";
}

// Plain files read through io_uring: the ring keeps a batch's reads that wait for the disk in
// flight at once, and tells they were cold (its open asks the cache of names alone first, as its
// first read asks the page cache); no thread warms them besides.
TEST_F(ReadAheadRun, TheRingTellsColdPlainFilesAndNobodyWarmsThem) {
  const auto paths = Files("r", 600);
  if (!RingReader::Make()) GTEST_SKIP() << "io_uring is refused here";
  struct statfs fs;
  if (statfs(dir_.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
    GTEST_SKIP() << "this file system keeps every page in memory (tmpfs): nothing is cold";
  const auto warm = RunWalked(dir_, 1, "needle", ReadAhead::Reading::Ring);
  ASSERT_EQ(warm->Events("result").size(), 200u);
  Evict(paths);
  EXPECT_EQ(RunWalked(dir_, 1, "needle", ReadAhead::Reading::Ring)->Log(), warm->Log());
  EXPECT_GT(coldFiles_, 0u);
  EXPECT_EQ(warmedFiles_, 0u);
}

// The run's threads open their files on tables of their own; they must not keep the process's
// handles open there. A pipe whose last writer the program closes during a run ends at once.
TEST_F(ReadAheadRun, APipeClosedDuringARunEndsAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  bool checked = false, ended = false;
  Run(Files("q", 400), 1, "needle", [&](RecordingSearchView&, SThread&, std::size_t i) {
    if (i != 200 || checked) return;  // the helper has been searching for a while
    checked = true;
    close(ends[1]);
    pollfd reader{ends[0], POLLIN, 0};
    char byte;
    ended = poll(&reader, 1, 1000) == 1 && read(ends[0], &byte, 1) == 0;
  });
  close(ends[0]);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(ended) << "a thread of the run still held the pipe's writing end";
}

// A search pressed while a drop is still being walked, or a drop during a run: the run searches
// the files the walk goes on listing and waits for the walk, however far ahead of it the run is.
TEST_F(ReadAheadRun, ARunWaitsForADropStillBeingWalked) {
  const auto paths = Files("a", 300);
  const auto whole = Run(paths, 0, "needle");
  for (unsigned helpers : {0u, 1u}) {
    auto view = std::make_shared<RecordingSearchView>();
    auto growing = std::make_unique<FileList::Growing>(view->files);
    for (std::size_t k = 0; k < 10; ++k) view->files.Append(paths[k]);
    SThread worker(true, std::make_shared<const Query>(DecodeUtf8("needle"), false), view->View());
    worker.SetReadAheadThreads(helpers);
    worker.Start();
    // The walk lists the rest in folders of a few files, slower than the run searches them.
    for (std::size_t k = 10; k < paths.size(); k += 29) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      std::vector<std::string_view> names;
      for (std::size_t j = k; j < std::min(paths.size(), k + 29); ++j) names.push_back(paths[j]);
      view->files.AppendInFolder("", names);
    }
    EXPECT_FALSE(worker.Finished()) << "the run ended before the walk";
    growing.reset();
    worker.WaitFor();
    EXPECT_EQ(view->Events("result"), whole->Events("result")) << helpers << " helpers";
    EXPECT_EQ(view->Events("skip"), whole->Events("skip")) << helpers << " helpers";
    EXPECT_EQ(view->Log().back(), "end");
  }
}

// The stop button ends a run that waits for a walk; closing ends it too.
TEST_F(ReadAheadRun, AStopEndsARunWaitingForAWalk) {
  const auto paths = Files("a", 5);
  for (StopToken::Level level : {StopToken::Level::AfterFile, StopToken::Level::Now}) {
    auto view = std::make_shared<RecordingSearchView>();
    FileList::Growing growing(view->files);
    for (const std::string& path : paths) view->files.Append(path);
    SThread worker(true, std::make_shared<const Query>(DecodeUtf8("needle"), false), view->View());
    worker.SetReadAheadThreads(1);
    worker.Start();
    const auto waiting = [&] {
      const auto log = view->Log();
      return std::find(log.begin(), log.end(), "file 5 none") != log.end();
    };
    for (int k = 0; k < 500 && !waiting(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(waiting());
    EXPECT_FALSE(worker.Finished());
    const auto stopped = std::chrono::steady_clock::now();
    worker.Stop(level);
    worker.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));  // a hang only
    const std::string last = level == StopToken::Level::Now ? "pos 4" : "end";
    EXPECT_EQ(view->Events().back(), last);
  }
}
