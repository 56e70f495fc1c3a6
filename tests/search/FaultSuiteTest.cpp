// Hostile things a real disk holds, each dropped onto a run: every case must end with its
// designed results, the skipped files named with their reasons, the run ended normally, and
// no hang (each run has a hard time bound).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/BenchRun.h"
#include "tests/support/HostileFs.h"
#include "tests/support/RecordingSearchView.h"
#include "tests/support/TempTree.h"
#include "platform/AnsiCodePage.h"
#include "platform/TextCodec.h"
#include "search/match/ContentMatcher.h"
#include "search/read/ContentReader.h"
#include "search/read/ReadAhead.h"
#include "search/walk/DroppedItem.h"
#include "search/Query.h"
#include "search/SThread.h"
#include "search/StopToken.h"

using Strings = std::vector<std::string>;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

struct RunResult {
  Strings results;
  std::set<std::string> skipped;  // "path: reason"
  Strings failures;
  bool endedNormally;
};

// Drops the paths as the window does (a folder expanded, a file appended, a path without
// attributes skipped), then runs a search over them within the time bound.
RunResult DropAndSearch(const Strings& dropped, const std::string& text) {
  auto view = std::make_shared<RecordingSearchView>();
  for (const std::string& path : dropped) TakeDroppedItem(path, view->files);
  SThread worker(true, std::make_shared<const Query>(DecodeUtf8(text), false), view->View());
  auto done = std::async(std::launch::async, [&] {
    worker.Start();
    worker.WaitFor();
  });
  if (done.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "the run did not end within the bound";
    worker.Stop(StopToken::Level::Now);
    done.wait();
  }
  RunResult result;
  result.results = view->Events("result");
  for (const std::string& s : view->Events("skip")) result.skipped.insert(s);
  result.failures = view->Events("failed");
  result.endedNormally = !view->Events().empty() && view->Events().back() == "end";
  return result;
}

int MakeSocket(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), address.sun_path);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return s;
}

}  // namespace

class FaultSuite : public ::testing::Test {
 protected:
  void SetUp() override { SetAnsiCodePage("CP1252"); }
  TempTree tree;
};

TEST_F(FaultSuite, SpecialFilesNeverHangARun) {
  const std::string hit = tree.File("dir/hit", "word");
  const std::string fifo = tree.Path("dir/fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int s = MakeSocket(tree.Path("dir/sock"));
  const std::string zero = tree.Link("dir/zero", "/dev/zero");
  tree.Link("dir/dangling", tree.Path("nowhere"));

  // Inside a dropped folder they are not listed at all.
  RunResult inFolder = DropAndSearch({tree.Path("dir")}, "word");
  EXPECT_EQ(inFolder.results, Strings{hit});
  EXPECT_TRUE(inFolder.skipped.empty());
  EXPECT_TRUE(inFolder.endedNormally);

  // Dropped directly, they are listed, skipped with a reason, and the run goes on.
  RunResult direct = DropAndSearch({fifo, tree.Path("dir/sock"), zero, "/dev/null",
                                    tree.Path("dir/dangling"), hit},
                                   "word");
  EXPECT_EQ(direct.results, Strings{hit});
  EXPECT_EQ(direct.skipped, (std::set<std::string>{fifo + ": not a regular file",
                                                   tree.Path("dir/sock") + ": not a regular file",
                                                   zero + ": not a regular file",
                                                   "/dev/null: not a regular file"}));
  EXPECT_TRUE(direct.endedNormally);
  close(s);
}

TEST_F(FaultSuite, LinkLoopsChainsAndDanglingLinks) {
  const std::string file = tree.File("a/b/f", "word");
  tree.Link("a/b/up", "..");
  tree.Link("a/b/top", tree.Root());
  tree.Link("chain1", "chain2");
  tree.Link("chain2", "chain3");
  tree.Link("chain3", "a/b/f");
  tree.Link("self", "self");
  RunResult run = DropAndSearch({tree.Root(), tree.Path("self")}, "word");
  Strings results = run.results;
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (Strings{file, tree.Path("chain1"), tree.Path("chain2"), tree.Path("chain3")}));
  EXPECT_TRUE(run.endedNormally);
}

TEST_F(FaultSuite, FilesThatChangeBetweenDropAndRun) {
  const std::string gone = tree.File("gone", "word");
  const std::string becomesFolder = tree.File("becomes-folder", "word");
  const std::string locked = tree.File("locked", "word");
  const std::string inRemovedFolder = tree.File("removed/inner", "word");  // fails for root too
  const std::string last = tree.File("last", "word");
  auto view = std::make_shared<RecordingSearchView>();
  for (const std::string& path : {gone, becomesFolder, locked, inRemovedFolder, last})
    view->files.Append(path);
  unlink(inRemovedFolder.c_str());
  rmdir(tree.Path("removed").c_str());
  unlink(gone.c_str());
  unlink(becomesFolder.c_str());
  mkdir(becomesFolder.c_str(), 0755);
  chmod(locked.c_str(), 0);
  SThread(false, std::make_shared<const Query>(u"word", false), view->View()).WaitFor();
  std::set<std::string> skipped;
  for (const std::string& s : view->Events("skip")) skipped.insert(s);
  std::set<std::string> expected = {gone + ": No such file or directory",
                                    becomesFolder + ": Is a directory",
                                    inRemovedFolder + ": No such file or directory"};
  if (geteuid() != 0) expected.insert(locked + ": Permission denied");
  EXPECT_EQ(skipped, expected);
  EXPECT_EQ(view->Events("result").back(), last);
  EXPECT_EQ(view->Events().back(), "end");
}

namespace {

// Acts on the file being read after its first piece, as another program might.
class MeddlingMatcher final : public ContentMatcher {
 public:
  MeddlingMatcher(std::function<void()> act, std::string word) : act_(act), word_(word) {}
  void Begin() override { seen_.clear(), acted_ = false; }
  Verdict Feed(const char* bytes, std::size_t size, std::size_t kept) override {
    seen_.append(bytes + kept, size - kept);
    if (!acted_) act_(), acted_ = true;
    return Verdict::Undecided;
  }
  Verdict End(const char*, std::size_t) override {
    return seen_.find(word_) != std::string::npos ? Verdict::Match : Verdict::NoMatch;
  }
  std::size_t Seen() const { return seen_.size(); }

 private:
  std::function<void()> act_;
  std::string word_;
  std::string seen_;
  bool acted_ = false;
};

}  // namespace

TEST_F(FaultSuite, AFileThatChangesWhileItIsRead) {
  const std::size_t piece = 4096;
  const std::string content = std::string(3 * piece, 'x') + "word";
  const std::string path = tree.Path("f");
  const StopToken running;
  struct Case {
    const char* what;
    std::function<void()> act;
    bool match;
    std::size_t seen;
  } cases[] = {
      {"deleted", [&] { unlink(path.c_str()); }, true, content.size()},
      {"truncated", [&] { truncate(path.c_str(), 0); }, false, piece},
      {"growing", [&] {
         const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "more", 4), 4);
         close(fd);
       }, true, content.size()},  // read up to the size it had when opened
  };
  for (const Case& c : cases) {
    tree.File("f", content);
    ContentReader reader(piece);
    MeddlingMatcher matcher(c.act, "word");
    const FileOutcome outcome = reader.Search(path, matcher, running);
    EXPECT_EQ(outcome.verdict, c.match ? Verdict::Match : Verdict::NoMatch) << c.what;
    EXPECT_EQ(matcher.Seen(), c.seen) << c.what;
  }
}

TEST_F(FaultSuite, NamesAreTakenAsTheirBytes) {
  const Strings names = {"with space", "new\nline", "-rf", "$(touch x)", "a;b", "a|b",
                         "\xff\xfe invalid utf-8", "quote'\"", "star*"};
  Strings expected;
  for (const std::string& name : names) expected.push_back(tree.File("dir/" + name, "word"));
  // A path of about 4,000 bytes, folder by folder.
  std::string deep = "dir";
  while (deep.size() < 4000) deep += "/" + std::string(200, 'd');
  expected.push_back(tree.File(deep + "/f", "word"));
  RunResult run = DropAndSearch({tree.Path("dir")}, "word");
  std::sort(expected.begin(), expected.end());
  Strings results = run.results;
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, expected);
  EXPECT_TRUE(run.skipped.empty());
  // Nothing was executed on the way.
  EXPECT_NE(access(tree.Path("dir/x").c_str(), F_OK), 0);
  EXPECT_NE(access("x", F_OK), 0);
}

TEST_F(FaultSuite, SizesFromNothingToHuge) {
  const std::string empty = tree.File("empty", "");
  const std::string one = tree.File("one", "w");
  const std::string sparse = tree.Path("sparse");
  {
    const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(ftruncate(fd, off_t(5) << 30), 0);  // 5 GiB of zeros, no blocks
    close(fd);
  }
  RunResult plain = DropAndSearch({empty, one, sparse}, "w");
  EXPECT_EQ(plain.results, Strings{one});
  EXPECT_TRUE(plain.endedNormally);
  RunResult pattern = DropAndSearch({empty, one, sparse}, "w*");  // matches the empty content
  EXPECT_EQ(pattern.results, (Strings{empty, one, sparse}));
}

namespace {

// The peak resident memory since the last reset, in KiB.
long PeakResidentKiB(bool reset) {
  if (reset) {
    std::ofstream("/proc/self/clear_refs") << "5";
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

TEST_F(FaultSuite, AThreeGigabyteTextFileIsReadToItsEndInLittleMemory) {
#ifdef FINDTEXT_SANITIZED
  GTEST_SKIP() << "reads 3 GiB: left to the plain build";
#endif
  const std::string big = tree.Path("big.txt");
  {
    std::string line;
    while (line.size() < (std::size_t(1) << 20)) line += "the quick brown fox jumps over a dog\n";
    line.resize(std::size_t(1) << 20);
    std::ofstream out(big, std::ios::binary);
    for (int i = 0; i < 3 * 1024; ++i) out.write(line.data(), std::streamsize(line.size()));
    out << "the last line holds the needle\n";
  }
  PeakResidentKiB(true);
  RunResult run = DropAndSearch({big}, "NEEDLE");
  EXPECT_EQ(run.results, Strings{big});
  EXPECT_TRUE(run.endedNormally);
  EXPECT_LT(PeakResidentKiB(false), 256 * 1024);  // the file is streamed, never held
  unlink(big.c_str());
}

TEST_F(FaultSuite, HostileSearchTexts) {
  const std::string as = tree.File("as", std::string(5000, 'a'));
  const std::string spaces = tree.File("spaces", "a   b");
  struct Case {
    std::string text;
    Strings results;
    std::size_t skipped;
    bool fails;
  } cases[] = {
      {"*abc", {}, 0, true},
      {"(", {}, 0, false},           // no asterisk: a plain text
      {"[a*", {}, 0, true},
      {"a{2,1}*", {}, 0, true},
      // A comment keeps a pattern on Boost alone, which gives up on the 5,000 a's ...
      {"(?#on Boost alone)(a*)*(?=b)b", {spaces}, 1, false},
      {"(a*)*b", {spaces}, 0, false},  // ... which Hyperscan decides
      {"(a*)*(?=b)b", {spaces}, 0, false},  // ... and where Boost's filter finds no "b"
      {"   ", {spaces}, 0, false},
      {std::string(100000, 'a'), {}, 0, false},
      {"?", {}, 0, false},           // what an unrepresentable character becomes
  };
  for (const Case& c : cases) {
    RunResult run = DropAndSearch({as, spaces}, c.text);
    EXPECT_EQ(run.results, c.results) << c.text.substr(0, 20);
    EXPECT_EQ(run.skipped.size(), c.skipped) << c.text.substr(0, 20);
    EXPECT_EQ(run.failures.size(), c.fails ? 1u : 0u) << c.text.substr(0, 20);
    EXPECT_TRUE(run.endedNormally) << c.text.substr(0, 20);
  }
  // A character the code page cannot hold becomes "?" and finds only a "?".
  EXPECT_EQ(AnsiCodec().Encode(u"中"), "?");
}

namespace {

// A file of `size` bytes, holes and all, whose first bytes are `content`.
void WriteSparse(const std::string& path, const std::string& content, off_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

}  // namespace

// Pattern mode holds the content as it comes, never what the file's size announces: a huge
// sparse file costs its content, and a content past the engine's budget is skipped with a
// reason unless it cannot match at all.
TEST_F(FaultSuite, PatternModeHoldsTheContentNotTheFileSize) {
  const std::string content = std::string(300 << 10, 'x') + " the needle";
  const std::string sparse = tree.Path("sparse-100g");
  WriteSparse(sparse, content, off_t(100) << 30);
  const std::string sparse5 = tree.Path("sparse-5g");
  WriteSparse(sparse5, "no match here", off_t(5) << 30);
  // On both engines: the look-ahead keeps the second pattern on Boost.
  for (const char* pattern : {"nee*dle", "nee*(?=d)dle"}) {
    PeakResidentKiB(true);
    RunResult run = DropAndSearch({sparse, sparse5}, pattern);
    EXPECT_EQ(run.results, Strings{sparse}) << pattern;
    EXPECT_TRUE(run.skipped.empty()) << pattern;
    EXPECT_LT(PeakResidentKiB(false), 64 * 1024 + long(content.size() >> 10) + 64 * 1024)
        << pattern;
  }
}

TEST_F(FaultSuite, AContentPastThePatternBudgetIsSkippedOnlyWhenItCouldMatch) {
#ifdef FINDTEXT_SANITIZED
  GTEST_SKIP() << "writes and reads over 1 GiB: left to the plain build";
#endif
  const std::string big = tree.Path("big.log");
  {
    std::string block(std::size_t(1) << 20, 'y');
    std::ofstream out(big, std::ios::binary);
    for (int i = 0; i < 1100; ++i) out.write(block.data(), std::streamsize(block.size()));
    out << "the needle at the end";
  }
  // Patterns that stay on Boost (a count above what is translated), which holds the content;
  // Hyperscan holds none.
  RunResult without = DropAndSearch({big}, "zebrax{0,5000}y*");  // its literal never occurs
  EXPECT_TRUE(without.results.empty());
  EXPECT_TRUE(without.skipped.empty());
  RunResult streamed = DropAndSearch({big}, "nee*dle");
  EXPECT_EQ(streamed.results, Strings{big});
  RunResult with = DropAndSearch({big}, "needlex{0,5000}y*");
  EXPECT_TRUE(with.results.empty());
  EXPECT_EQ(with.skipped, std::set<std::string>{big + ": too large for a pattern search"});
  unlink(big.c_str());
}

// The expression engine cannot be interrupted inside a file: closing does not wait for it (the
// run is let go), and the run ends on its own once the engine is done.
TEST_F(FaultSuite, ClosingDoesNotWaitForTheEngine) {
  const std::string as = tree.File("as", std::string(40000, 'a'));
  auto view = std::make_shared<RecordingSearchView>();
  view->files.Append(as);
  // The comment keeps it on Boost alone (no filter that would find no "b" or "c").
  SThread worker(false, std::make_shared<const Query>(u"(?#on Boost alone)(?>a*)*b|c", false),
                 view->View());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  const bool ended = worker.Abandon(std::chrono::milliseconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // a hang only
  if (!ended) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!worker.Finished() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(worker.Finished());
  // Let go "now": the end-of-run steps never came.
  EXPECT_NE(view->Events().back(), "end");
}

// A low limit on open files: a chain of folders deeper than the limit, walked and searched by
// findtext-bench under it, every file found, however the folders are read. A folder the walk
// cannot open would be named on stderr.
TEST_F(FaultSuite, ALowLimitOnOpenFilesLosesNoFile) {
  const Strings chain = tree.Chain("chain", 100, 1, "a needle");
  const Strings deep = tree.Chain("deep", 10000, 1000, "a needle");
  struct Case {
    const char* limit;
    const char* folder;
    const Strings& files;
  } cases[] = {
      {"16", "chain", chain}, {"32", "chain", chain}, {"64", "chain", chain},
      {"64", "deep", deep},   {"256", "chain", chain},
  };
  for (const Case& c : cases) {
    for (const char* ahead : {"auto", "always"}) {
      const BenchRun run = RunBench({"--codepage", "CP1252", "--folder-read-ahead", ahead,
                                     "--text", "needle", tree.Path(c.folder)},
                                    tree, std::string("ulimit -n ") + c.limit + ";");
      const std::string what = std::string(c.folder) + " at " + c.limit + ", read ahead " + ahead;
      EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
      EXPECT_EQ(run.Figure("files listed"), std::to_string(c.files.size())) << what;
      EXPECT_EQ(run.found, c.files) << what;
      EXPECT_EQ(run.err.find("unreadable"), std::string::npos) << what << "\n" << run.err;
      EXPECT_EQ(run.err.find("skipped"), std::string::npos) << what << "\n" << run.err;
    }
  }
}

// Patterns this Boost.Regex never finishes compiling as typed (a possessive repeat, then a
// comment): findtext-bench ends, and finds what the pattern without the comment finds.
TEST_F(FaultSuite, PatternsBoostCannotCompileAsTyped) {
  const std::string file = tree.File("f", "aaa 111 c");
  const std::pair<const char*, const char*> cases[] = {
      {"a*+(?#)", "a*+"}, {"1?+(?#)", "1?+"}, {"a++(?#)", "a++"}, {"a*+(?#note)b", "a*+b"},
      // Under (?x), which Boost accepts with a comment too.
      {"(?x)(?#c)a*", "(?x)a*"}, {"(?x)a*+ (?#)", "(?x)a*+"}, {"(?x) a * + (?#c) 1", "(?x)a*+1"},
      {"(?x)(?#c)c\\ *", "(?x)c\\ *"}};
  for (const auto& [pattern, without] : cases) {
    const BenchRun run = RunBench({"--codepage", "CP1252", "--text", pattern, file}, tree);
    const BenchRun plain = RunBench({"--codepage", "CP1252", "--text", without, file}, tree);
    EXPECT_EQ(run.status, plain.status) << pattern << "\n" << run.err;
    EXPECT_EQ(run.found, plain.found) << pattern;
  }
}

namespace {

// A walk of tree's folder "sw" into a list, then sw/x swapped for a link to target: what a run
// sees when a folder is swapped after the walk. Undone when it goes.
class SwappedFolder {
 public:
  SwappedFolder(const TempTree& tree, const std::string& target, RecordingSearchView& view)
      : x_(tree.Path("sw/x")), old_(tree.Path("sw/x.old")) {
    TakeDroppedItem(tree.Path("sw"), view.files);
    swapped_ = rename(x_.c_str(), old_.c_str()) == 0 && symlink(target.c_str(), x_.c_str()) == 0;
  }
  ~SwappedFolder() {
    unlink(x_.c_str());
    rename(old_.c_str(), x_.c_str());
  }
  bool Swapped() const { return swapped_; }

 private:
  std::string x_, old_;
  bool swapped_ = false;
};

}  // namespace

// A folder swapped for a link after the walk saw its files as plain: no file is read the fast
// way from wherever the link leads. A device that bears the listed file's name is refused as
// what it is, and so is an endless file of a user-space file system: read the careful way, on
// the worker, it is ended by the stop button. Every reading, with helpers and without.
TEST_F(FaultSuite, AFolderSwappedForALinkAfterTheWalk) {
  Strings hits;
  for (int i = 0; i < 40; ++i) hits.push_back(tree.File("sw/a/f" + std::to_string(i), "needle"));
  tree.File("sw/x/zero", "needle");
  tree.File("sw/x/endless", "no");
  for (const ReadAhead::Reading reading : {ReadAhead::Reading::Ring, ReadAhead::Reading::Calls}) {
    for (const unsigned helpers : {0u, 2u}) {
      const std::string what = std::string(reading == ReadAhead::Reading::Ring ? "ring" : "calls") +
                               ", " + std::to_string(helpers) + " helpers";
      auto view = std::make_shared<RecordingSearchView>();
      SwappedFolder swap(tree, "/dev", *view);
      ASSERT_TRUE(swap.Swapped());
      SThread worker(true, std::make_shared<const Query>(u"needle", false), view->View());
      worker.SetReadAheadThreads(helpers);
      worker.SetReading(reading);
      worker.Start();
      worker.WaitFor();
      Strings results = view->Events("result");
      std::sort(results.begin(), results.end());
      std::sort(hits.begin(), hits.end());
      EXPECT_EQ(results, hits) << what;
      Strings skipped = view->Events("skip");
      std::sort(skipped.begin(), skipped.end());
      EXPECT_EQ(skipped, (Strings{tree.Path("sw/x/endless") + ": " + std::strerror(ENOENT),
                                  tree.Path("sw/x/zero") + ": not a regular file"}))
          << what;
    }
  }

  // Into a user-space file system, onto a file that never ends.
  HostileFs fs;
  if (!fs.Live()) GTEST_SKIP() << fs.WhyNot();
  for (const ReadAhead::Reading reading : {ReadAhead::Reading::Ring, ReadAhead::Reading::Calls}) {
    for (const unsigned helpers : {0u, 2u}) {
      const std::string what = std::string(reading == ReadAhead::Reading::Ring ? "ring" : "calls") +
                               ", " + std::to_string(helpers) + " helpers";
      auto view = std::make_shared<RecordingSearchView>();
      SwappedFolder swap(tree, fs.Root(), *view);
      ASSERT_TRUE(swap.Swapped());
      const int opensBefore = fs.Opens("endless");
      SThread worker(true, std::make_shared<const Query>(u"needle", false), view->View());
      worker.SetReadAheadThreads(helpers);
      worker.SetReading(reading);
      worker.Start();
      // Once a reader is at the endless file, the stop button; the run ends by itself then.
      const auto giveUp = std::chrono::steady_clock::now() + kBound;
      while (fs.Opens("endless") <= opensBefore && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      worker.Stop(StopToken::Level::AfterFile);
      while (!worker.Finished() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const bool ended = worker.Finished();
      EXPECT_TRUE(ended) << what << ": the endless file was read as plain";
      if (!ended) {
        worker.Stop(StopToken::Level::Now);
        worker.WaitFor();
      }
    }
  }
}

// Under a low limit on address space a helper cannot get its buffer or its thread, and at the
// lowest the walk or the run cannot get theirs either: never an abort. Each file is found or
// named as skipped, or the walk or the run ends saying why.
TEST_F(FaultSuite, LittleMemoryNeverAborts) {
#ifdef FINDTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits tried";
#endif
  Strings files;
  for (int i = 0; i < 1000; ++i)
    files.push_back(tree.File("many/f" + std::to_string(i), "a needle " + std::to_string(i)));
  std::sort(files.begin(), files.end());
  for (int megabytes = 16; megabytes <= 64; megabytes += 4) {
    for (const char* reading : {"io_uring", "calls"}) {
      const BenchRun run =
          RunBench({"--codepage", "CP1252", "--reading", reading, "--text", "needle",
                    tree.Path("many")},
                   tree, "ulimit -v " + std::to_string(megabytes * 1024) + ";");
      const std::string what = std::to_string(megabytes) + " MB, " + reading + "\n" + run.err;
      if (run.err.find("error while loading shared libraries") != std::string::npos) continue;
      ASSERT_TRUE(run.status == 0 || run.status == 1) << what;
      if (run.status == 1) {
        EXPECT_NE(run.err.find("error: "), std::string::npos) << what;
        continue;
      }
      if (run.err.find("unreadable folder: " + tree.Path("many")) != std::string::npos) continue;
      Strings accounted = run.found;
      std::istringstream lines(run.err);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("skipped: ", 0) == 0)
          accounted.push_back(line.substr(9, line.rfind(": ") - 9));
      std::sort(accounted.begin(), accounted.end());
      EXPECT_EQ(accounted, files) << what;
    }
  }
}
