// Runs over a hostile file system (tests/hostilefs, mounted for each case): files that never end,
// reads that block, a slow disk, a huge sparse file, a file that lies about its size, a graph of
// links and a tree deeper than a path can name. Each case has a hard time bound: a run that does
// not end is closed, and if that does not end it either, the file system is taken away, which
// fails every read it blocks, so that no case can hang the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HostileFs.h"
#include "tests/support/RecordingSearchView.h"
#include "tests/support/TempTree.h"
#include "platform/AnsiCodePage.h"
#include "search/walk/DroppedItem.h"
#include "search/FileList.h"
#include "platform/TextCodec.h"
#include "search/Query.h"
#include "search/SThread.h"

using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Polls until done() holds or the time is up; tells which.
bool WaitUntil(const std::function<bool()>& done, Clock::duration limit) {
  const auto giveUp = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the test asks of the running run: nothing, the stop button, or closing the window.
enum class Ask { Nothing, Stop, Close };

struct RunPlan {
  Strings paths;
  std::string text;
  unsigned helpers = 0;
  Ask ask = Ask::Nothing;
  std::function<bool()> askWhen;             // the ask waits for this (up to 5 s)
  std::function<void(std::size_t)> beforeFileAt;  // acts before the run reads index i
  Clock::duration bound = seconds(2);        // from the ask, or from the start without one
};

struct RunRecord {
  Strings results;
  Strings skipped;
  Strings abandoned;           // files whose read was let go at the stop
  bool inBound = false;       // ended within the plan's bound
  bool endedNormally = false;  // with its end-of-run steps (stop), not abandoned
  bool closed = false;        // had to be closed after the bound to end
  bool broken = false;        // ended only when the file system was taken away
  double seconds = 0;         // from the ask (or the start) to the run's end
  std::uint64_t bytesRead = 0;
};

// Every call on the run and its view is in here: the one place to port when the run's interface
// changes.
RunRecord RunOn(HostileFs& fs, const RunPlan& plan) {
  auto view = std::make_shared<RecordingSearchView>();
  for (const std::string& path : plan.paths) view->files.Append(path);
  view->beforeFileAt = plan.beforeFileAt;
  SThread worker(true, std::make_shared<const Query>(DecodeUtf8(plan.text), false), view->View());
  worker.SetReadAheadThreads(plan.helpers);
  worker.Start();

  RunRecord record;
  if (plan.ask != Ask::Nothing && plan.askWhen) WaitUntil(plan.askWhen, seconds(5));
  const auto asked = Clock::now();
  if (plan.ask == Ask::Stop) worker.Stop(StopToken::Level::AfterFile);  // the stop button
  if (plan.ask == Ask::Close) worker.Stop(StopToken::Level::Now);       // closing the window
  const auto finished = [&] { return worker.Finished(); };
  record.inBound = WaitUntil(finished, plan.bound);
  if (!record.inBound && plan.ask != Ask::Close) {
    record.closed = true;
    worker.Stop(StopToken::Level::Now);
  }
  if (!record.inBound && !WaitUntil(finished, seconds(1))) {
    record.broken = true;
    fs.Break();
    if (!WaitUntil(finished, seconds(10)))
      ADD_FAILURE() << "the run did not end even with the file system gone";
  }
  record.seconds = SecondsSince(asked);
  worker.WaitFor();
  record.bytesRead = worker.BytesRead();

  record.results = view->Events("result");
  record.skipped = view->Events("skip");
  record.abandoned = view->Events("abandoned");
  const Strings events = view->Events();
  record.endedNormally = !events.empty() && events.back() == "end";
  return record;
}

std::string Describe(const RunRecord& r) {
  const char* how = r.broken ? "did not end in time, ended only when the file system went away"
                    : r.closed ? "did not end in time, ended only when closed"
                    : r.inBound ? (r.endedNormally ? "ended" : "ended (abandoned)")
                                : "did not end in time";
  char text[200];
  std::snprintf(text, sizeof text, "%s after %.2f s, %zu results, %zu skipped, %llu bytes read",
                how, r.seconds, r.results.size(), r.skipped.size(),
                static_cast<unsigned long long>(r.bytesRead));
  return text;
}

void Report(const std::string& what, const RunRecord& r) {
  std::printf("[ hostile  ] %s: %s\n", what.c_str(), Describe(r).c_str());
}

// The peak resident memory since the last reset, and its reset, in KiB.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}
long ResetPeakResidentKiB() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKiB("VmHWM:");
}

}  // namespace

class HostileDiskRun : public ::testing::Test {
 protected:
  void SetUp() override { SetAnsiCodePage("CP1252"); }

  // A fresh mount for one case, or the reason there is none.
  std::unique_ptr<HostileFs> Mount() {
    auto fs = std::make_unique<HostileFs>();
    if (!fs->Live()) why_ = fs->WhyNot();
    return fs->Live() ? std::move(fs) : nullptr;
  }

  TempTree tree;
  std::string why_;
};

// Stop ends the run within a bound whatever file is in hand: one that never ends, one whose read
// blocks, held by the worker itself or by a helper. A read that blocks is let go: the bound is
// generous, and the blocked read answers only when the file system goes away, at the case's end.
TEST_F(HostileDiskRun, StopEndsARunWhateverFileIsInHand) {
  const std::string small = tree.File("small.txt", "a needle here");
  const std::string small2 = tree.File("small2.txt", "and a needle there");
  struct Case {
    const char* what;
    const char* hostile;
    bool hostileFirst;    // else behind a small file, where a helper takes it
    unsigned helpers;
    Ask ask;
  } cases[] = {
      {"endless, worker alone", "endless", true, 0, Ask::Stop},
      {"endless first, one helper", "endless", true, 1, Ask::Stop},
      {"endless held by a helper", "endless", false, 1, Ask::Stop},
      {"stalled held by a helper", "stalled", false, 1, Ask::Stop},
      {"stalled held by a helper, closed", "stalled", false, 1, Ask::Close},
      {"stalled first, one helper", "stalled", true, 1, Ask::Stop},
      {"stalled, worker alone", "stalled", true, 0, Ask::Stop},
      {"stalled, worker alone, closed", "stalled", true, 0, Ask::Close},
      {"halting, worker alone", "halting", true, 0, Ask::Stop},
      {"halting held by a helper", "halting", false, 1, Ask::Stop},
  };
  for (const Case& c : cases) {
    auto fs = Mount();
    if (!fs) {
      GTEST_SKIP() << why_;
    }
    const std::string hostile = c.hostile;
    RunPlan plan;
    plan.paths = c.hostileFirst ? Strings{fs->Path(hostile), small}
                                : Strings{small, fs->Path(hostile), small2};
    plan.text = "needle";
    plan.helpers = c.helpers;
    plan.ask = c.ask;
    plan.bound = seconds(10);
    HostileFs& mount = *fs;
    const auto reached = [&mount, hostile] { return mount.Opens(hostile) > 0; };
    plan.askWhen = [reached] {
      if (!reached()) return false;
      std::this_thread::sleep_for(milliseconds(100));  // the read is under way
      return true;
    };
    // Behind a small file: the worker waits at the hostile file until a helper has taken it.
    if (!c.hostileFirst)
      plan.beforeFileAt = [reached](std::size_t i) {
        if (i == 1) WaitUntil(reached, seconds(1));
      };
    const RunRecord run = RunOn(mount, plan);
    Report(c.what, run);
    EXPECT_TRUE(run.inBound) << c.what << ": " << Describe(run);
    if (c.ask == Ask::Stop) {
      EXPECT_TRUE(run.endedNormally) << c.what;
    }
  }
}

// A read that never answers, in the worker's hands: Stop lets it go and names the file in words
// of its own, the run ends long before the read would (the file system answers it only when it
// goes away, at the end of the case), a next run over other files runs meanwhile, and the thread
// that was let go ends on its own once the read answers.
TEST_F(HostileDiskRun, AStopLetsAReadThatNeverAnswersGo) {
  const std::string small = tree.File("small.txt", "a needle here");
  const std::string small2 = tree.File("small2.txt", "and a needle there");
  struct Case {
    const char* what;
    const char* hostile;
    const char* text;
  } cases[] = {
      {"its second read", "halting", "needle"},
      {"its second read, pattern", "halting", "nee*dle"},
      {"its first read", "stalled", "needle"},
  };
  for (const Case& c : cases) {
    {
      auto fs = Mount();
      if (!fs) {
        GTEST_SKIP() << why_;
      }
      const std::string hostile = fs->Path(c.hostile);
      HostileFs& mount = *fs;
      RunPlan plan;
      plan.paths = {hostile, small};
      plan.text = c.text;
      plan.ask = Ask::Stop;
      plan.askWhen = [&mount, &c] {
        if (mount.Opens(c.hostile) == 0) return false;
        std::this_thread::sleep_for(milliseconds(100));  // the read is under way
        return true;
      };
      plan.bound = seconds(10);
      const RunRecord run = RunOn(mount, plan);
      Report(c.what, run);
      EXPECT_TRUE(run.inBound) << c.what << ": " << Describe(run);
      EXPECT_TRUE(run.endedNormally) << c.what << ": " << Describe(run);
      EXPECT_EQ(run.abandoned.size(), 1u) << c.what << ": " << Describe(run);
      if (!run.abandoned.empty()) {
        EXPECT_EQ(run.abandoned[0].rfind(hostile + ": ", 0), 0u) << run.abandoned[0];
      }
      EXPECT_EQ(run.skipped, Strings{}) << c.what;
      EXPECT_TRUE(SThread::ReadsLeftRunning()) << c.what << ": the read still waits";

      RunPlan next;
      next.paths = {small, small2};
      next.text = "needle";
      next.bound = seconds(10);
      const RunRecord second = RunOn(mount, next);
      Report(std::string(c.what) + ", the next run", second);
      EXPECT_TRUE(second.inBound && second.endedNormally) << c.what << ": " << Describe(second);
      EXPECT_EQ(second.results, (Strings{small, small2})) << c.what;
    }
    // The file system has gone: the read it never answered has failed, and its thread ends.
    const bool ended = WaitUntil([] { return !SThread::ReadsLeftRunning(); }, seconds(30));
    EXPECT_TRUE(ended) << c.what << ": the thread let go never ended";
  }
}

// A slow disk: 16 KiB per read, 50 ms each, 3.2 s for the whole file. Stop finishes the file in
// hand (its size is known); closing leaves it within a piece.
TEST_F(HostileDiskRun, ASlowFileIsFoundAndLeftWithinAPiece) {
  const std::string small = tree.File("small.txt", "needle");
  struct Case {
    const char* what;
    const char* text;
    Ask ask;
  } cases[] = {
      {"slow, plain", "needle", Ask::Nothing},
      {"slow, pattern", "nee*dle", Ask::Nothing},
      {"slow, stopped", "needle", Ask::Stop},
      {"slow, closed", "needle", Ask::Close},
  };
  for (const Case& c : cases) {
    auto fs = Mount();
    if (!fs) {
      GTEST_SKIP() << why_;
    }
    HostileFs& mount = *fs;
    RunPlan plan;
    plan.text = c.text;
    plan.ask = c.ask;
    if (c.ask == Ask::Nothing) {
      plan.paths = {fs->Path("slow")};
      plan.bound = seconds(30);
    } else {
      plan.paths = {fs->Path("slow"), small};
      plan.askWhen = [&mount] {
        if (mount.Opens("slow") == 0) return false;
        std::this_thread::sleep_for(milliseconds(200));
        return true;
      };
      // Closing: twenty pieces' time. Stop: the rest of the file.
      plan.bound = c.ask == Ask::Close ? seconds(1) : seconds(6);
    }
    const RunRecord run = RunOn(mount, plan);
    Report(c.what, run);
    EXPECT_TRUE(run.inBound) << c.what << ": " << Describe(run);
    if (c.ask == Ask::Nothing) {
      EXPECT_EQ(run.results, Strings{fs->Path("slow")}) << c.what;
    }
    if (c.ask == Ask::Stop) {
      EXPECT_TRUE(run.endedNormally) << c.what;
      EXPECT_EQ(run.results, Strings{fs->Path("slow")}) << c.what << ": the file in hand is finished";
    }
  }
}

// Dropping folders of the mount: a graph of links with 2^40 routes, a link back up, and a tree
// deeper than 4,096 bytes. Each real folder is listed once, every file is listed, and the drop
// ends in time.
TEST_F(HostileDiskRun, DropsOfLinkGraphsAndDeepTrees) {
  const Strings everyFile = {"endless", "f",    "halting", "huge",
                             "liar",    "needle.txt", "slow", "stalled"};
  struct Case {
    const char* what;
    const char* folder;
    Strings names;  // the listed files' names, sorted
  } cases[] = {
      {"the deep tree", "deep", {"needle.txt"}},
      {"a graph of links", "graph/L0", {"f"}},
      {"a link up to the root", "loop", everyFile},
      {"the root", "", everyFile},
  };
  for (const Case& c : cases) {
    auto fs = Mount();
    if (!fs) {
      GTEST_SKIP() << why_;
    }
    const std::string folder = c.folder[0] ? fs->Path(c.folder) : fs->Root();
    FileList list;
    const auto start = Clock::now();
    auto drop = std::async(std::launch::async, [&] { TakeDroppedItem(folder, list); });
    const bool inBound = drop.wait_for(seconds(5)) == std::future_status::ready;
    if (!inBound) fs->Break();  // the walk fails from here on and ends
    drop.wait();
    const double took = SecondsSince(start);

    const Strings paths = list.Slice(0, list.Count());
    Strings names;
    bool deepListed = false;
    for (const std::string& path : paths) {
      names.push_back(path.substr(path.rfind('/') + 1));
      if (names.back() == "needle.txt") deepListed = path.size() > 4096;
    }
    std::sort(names.begin(), names.end());
    std::printf("[ hostile  ] drop of %s: %s after %.2f s, %zu paths%s\n", c.what,
                inBound ? "ended" : "did not end", took, paths.size(),
                inBound ? "" : " (by then)");
    EXPECT_TRUE(inBound) << c.what;
    if (inBound) {
      EXPECT_EQ(names, c.names) << c.what;
    }
    if (inBound && std::count(c.names.begin(), c.names.end(), "needle.txt") > 0) {
      EXPECT_TRUE(deepListed) << c.what << ": the file below 4,096 bytes of path";
    }
  }
}

// Files whose size says nothing of their content: 100 GiB reported with 300 KiB of text before
// the zero bytes, and 10 bytes reported with 1 MiB served. Last in the file: a reader that sizes
// its buffer from the reported size makes a sanitizer build abort the whole binary here.
TEST_F(HostileDiskRun, SizesThatLie) {
  const std::string small = tree.File("small.txt", "nothing");
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    unsigned helpers;
    bool behindSmall;  // where a helper takes it
  } cases[] = {
      {"huge, plain", "huge", "needle", 0, false},
      {"huge, pattern", "huge", "nee*dle", 0, false},
      {"huge, pattern, held by a helper", "huge", "nee*dle", 1, true},
      {"liar, plain", "liar", "needle", 0, false},
      {"liar, pattern", "liar", "nee*dle", 0, false},
  };
  for (const Case& c : cases) {
    auto fs = Mount();
    if (!fs) {
      GTEST_SKIP() << why_;
    }
    RunPlan plan;
    plan.paths = c.behindSmall ? Strings{small, fs->Path(c.file)} : Strings{fs->Path(c.file)};
    plan.text = c.text;
    plan.helpers = c.helpers;
    plan.bound = seconds(30);
    const long before = ResetPeakResidentKiB();
    const RunRecord run = RunOn(*fs, plan);
    const long growthKiB = StatusKiB("VmHWM:") - before;
    Report(std::string(c.what) + " (peak memory +" + std::to_string(growthKiB / 1024) + " MiB)", run);
    EXPECT_TRUE(run.inBound) << c.what << ": " << Describe(run);
    EXPECT_EQ(run.results, Strings{fs->Path(c.file)}) << c.what;
    EXPECT_EQ(run.skipped, Strings{}) << c.what;
#ifndef FINDTEXT_SANITIZED  // the sanitizers' own memory would count
    EXPECT_LT(growthKiB, 64 * 1024) << c.what;
#endif
  }
}
