// A search run with helper threads reading ahead makes exactly the calls on the search view that
// a run without them makes, in the same order, and reads the list anew as it goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "search/FileList.h"
#include "search/SThread.h"
#include "search/SearchView.h"

namespace {

// Turns the calls a run makes on its view into lines of text, so that two runs can be compared by
// comparing their logs. The test reads the log after Run has waited for the worker.
class RecordingView final : public SearchView {
 public:
  bool FileAt(std::size_t i, std::string& path) override {
    // The hook comes before the lookup, so a list it clears or replaces at file i is already the
    // one that file i is taken from.
    if (onFileAt) onFileAt(i);
    const bool ok = files.At(i, path);
    log.push_back("file " + std::to_string(i) + (ok ? "" : " none"));
    return ok;
  }
  std::size_t FileCount() override {
    log.push_back("count");
    return files.Count();
  }
  void AppendResult(const std::string& path) override {
    log.push_back("result " + path);
    results.push_back(path);
  }
  void SetMaximum(long long value) override { log.push_back("maximum " + std::to_string(value)); }
  void SetPosition(long long value) override { log.push_back("position " + std::to_string(value)); }
  bool RunFlag() override {
    log.push_back("flag");
    return running;
  }
  void ClearRunFlag() override {
    log.push_back("clear flag");
    running = false;
  }
  void FileSkipped(const std::string& path, const std::string& reason) override {
    log.push_back("skipped " + path + ": " + reason);
  }
  void RunFailed(const std::string& message) override { log.push_back("failed " + message); }
  // Leaves no line in the log: looking ahead may vary with the number of helpers, and the logs
  // must be equal whatever that number is.
  std::vector<std::string> FilesAhead(std::size_t first, std::size_t max) override {
    return files.Slice(first, max);
  }

  FileList files;
  std::function<void(std::size_t)> onFileAt;
  // A hook sets this to false to ask for a stop; the worker sees it through RunFlag, and clears it
  // itself through ClearRunFlag.
  bool running = true;
  std::vector<std::string> log, results;
};

class ReadAheadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage("CP1252");
    char name[] = "/tmp/findtext-run-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Every third file holds the word; one listed file does not exist; one is a named pipe.
  std::vector<std::string> Files(const std::string& prefix, int count) {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
      // Neither 17 nor 23 is a multiple of three, so the missing file and the pipe take no hit
      // away: 300 files give exactly 100.
      if (k == 17) {
        paths.push_back(dir_ + "/" + prefix + "missing");
      } else if (k == 23) {
        const std::string fifo = dir_ + "/" + prefix + "fifo";
        // A plain blocking open of a pipe that has no writer would wait forever, so a run that got
        // stuck on it would never finish.
        mkfifo(fifo.c_str(), 0600);
        paths.push_back(fifo);
      } else {
        // The filler's length changes from file to file, 0 for k = 0, 37 for k = 1, 18 for k = 14,
        // so the word stands at many different offsets.
        paths.push_back(Write(prefix + std::to_string(k),
                              std::string(k * 37 % 500, 'x') + (k % 3 == 0 ? "Needle" : "noodle")));
      }
    }
    return paths;
  }

  // Runs one search to its end and hands back the view with its log. Zero helpers gives the plain
  // run that the others are measured against.
  static std::shared_ptr<RecordingView> Run(const std::vector<std::string>& paths,
                                            unsigned helpers, const std::string& text,
                                            std::function<void(RecordingView&, SThread&, std::size_t)> hook = {}) {
    auto view = std::make_shared<RecordingView>();
    view->files.Append(paths);
    SThread worker(true, text, false, view);
    // The hook must be in place before Start. It refers to view and worker in this call, so FileAt
    // must not be called on the returned view afterwards.
    if (hook) view->onFileAt = [&](std::size_t i) { hook(*view, worker, i); };
    worker.SetReadAheadThreads(helpers);
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    return view;
  }

  std::string dir_;
};

TEST_F(ReadAheadRun, HelpersChangeNothingTheViewSees) {
  const auto paths = Files("a", 300);
  const auto alone = Run(paths, 0, "needle");
  ASSERT_EQ(alone->results.size(), 100u);
  ASSERT_EQ(alone->log.front(), "count");
  ASSERT_EQ(alone->log.back(), "clear flag");
  for (unsigned helpers : {1u, 3u}) {
    // Threads interleave differently each time, so one equal log would prove little; each number
    // of helpers is tried five times.
    for (int repeat = 0; repeat < 5; ++repeat)
      ASSERT_EQ(Run(paths, helpers, "needle")->log, alone->log) << helpers << " helpers";
  }
  // Pattern mode too: on Hyperscan, which helpers run as well, and on Boost (the look-ahead
  // keeps it there), which only the worker runs, behind the required-literal prefilter.
  for (const char* pattern : {"Nee*dle", "N(?=e)ee*dle"}) {
    const auto patternAlone = Run(paths, 0, pattern);
    // Both patterns match Needle and not noodle, so they must find the same files as the plain
    // text did.
    EXPECT_EQ(patternAlone->results, alone->results) << pattern;
    EXPECT_EQ(Run(paths, 2, pattern)->log, patternAlone->log) << pattern;
  }
}

TEST_F(ReadAheadRun, ListReplacedDuringTheRunIsReadAnew) {
  const auto first = Files("a", 200);
  auto second = Files("b", 200);
  // The second list swaps which files hold the word.
  for (int k = 0; k < 200; ++k)
    if (k != 17 && k != 23) second[k] = Write("b" + std::to_string(k), k % 3 == 0 ? "no" : "NEEDLE");
  for (unsigned helpers : {0u, 1u, 3u}) {
    bool replaced = false;
    // Files past 60 may already have been read ahead from the first list, and those answers must
    // be dropped. File 60 is a hit in the first list but not in the second, so the next result has
    // to be file 61 of the second. The replaced flag keeps the swap to one even if file 60 is
    // asked for again.
    const auto view = Run(first, helpers, "needle", [&](RecordingView& v, SThread&, std::size_t i) {
      if (i == 60 && !replaced) {
        replaced = true;
        v.files.Clear();
        v.files.Append(second);
      }
    });
    std::vector<std::string> expected;
    for (int k = 0; k < 200; ++k) {
      if (k < 60 && k % 3 == 0 && k != 17 && k != 23) expected.push_back(first[k]);
      if (k >= 60 && k % 3 != 0 && k != 17 && k != 23) expected.push_back(second[k]);
    }
    EXPECT_EQ(view->results, expected) << helpers << " helpers";
    EXPECT_EQ(view->log.back(), "clear flag");
  }
}

TEST_F(ReadAheadRun, ClearedListStopAndAbandon) {
  const auto paths = Files("a", 200);
  for (unsigned helpers : {0u, 1u, 3u}) {
    // A cleared list ends the run normally at the next file.
    auto view = Run(paths, helpers, "needle", [](RecordingView& v, SThread&, std::size_t i) {
      if (i == 40) v.files.Clear();
    });
    // The list is empty by the time file 40 is looked up, which leaves the hits 0, 3, ... 39:
    // fourteen.
    EXPECT_EQ(view->results.size(), 14u);
    EXPECT_EQ(view->log.back(), "clear flag");

    // Stop is seen between files.
    view = Run(paths, helpers, "needle", [](RecordingView& v, SThread&, std::size_t i) {
      if (i == 90) v.running = false;
    });
    // File 90 holds the word too, so a count of 30 shows that a flag lowered while file 90 is
    // being fetched is noticed before that file is reported.
    EXPECT_EQ(view->results.size(), 30u);  // 0, 3, ... 87
    EXPECT_EQ(view->log.back(), "clear flag");

    // Abandon ends the run at once, without the end-of-run steps.
    view = Run(paths, helpers, "needle", [](RecordingView&, SThread& worker, std::size_t i) {
      if (i == 50) worker.Abandon();
    });
    EXPECT_NE(view->log.back(), "clear flag");
    // Files 0 to 49 hold 17 hits (0, 3, ... 48). This is only an upper bound, as an abandoned run
    // need not have reported all of them.
    EXPECT_LE(view->results.size(), 17u);
  }
}

TEST_F(ReadAheadRun, RejectedPatternEndsTheRunWithItsMessage) {
  const auto view = Run(Files("a", 10), 1, "*x");
  EXPECT_TRUE(view->results.empty());
  ASSERT_GE(view->log.size(), 4u);
  // The failure is the fourth call on the view, and the size check above keeps this index in
  // range. Only the start of the line is compared, so the message's wording is left open. The run
  // flag must still be cleared after it, as in a normal run.
  EXPECT_EQ(view->log[3].rfind("failed ", 0), 0u);
  EXPECT_EQ(view->log.back(), "clear flag");
}

}  // namespace
