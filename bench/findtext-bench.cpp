// Runs one search run without a window, through the same worker as the window, and prints the
// results (stdout) and the run's figures (stderr).
//   findtext-bench [--utf8] [--codepage NAME] [--threads N] [--folder-read-ahead WHEN]
//                  [--search-while-dropping] [--reading io_uring|calls] --text TEXT PATH...
// --threads sets how many helper threads search ahead of the run (default: cores - 1).
// --folder-read-ahead: when a dropped folder's walk reads folders ahead on threads: "auto" (as
// the window: once it waits for the disk), "never" or "always".
// --search-while-dropping starts the run as soon as the drop has listed its first file, as the
// window does when the search is pressed while a drop is still being walked: the run searches
// the files as they are listed and waits for the rest. Without it the whole drop is walked
// first. Either way the run searches the same files and finds the same results.
// --reading makes the run read its files through io_uring or with system calls (by default, as
// the machine gains most); io_uring falls back to system calls where it is refused. stderr says
// which it read with, and how many system calls the walk and the reading made per file listed.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/FileOpener.h"
#include "platform/SystemCalls.h"
#include "platform/TextCodec.h"
#include "search/FileList.h"
#include "search/walk/DropWalk.h"
#include "search/SThread.h"
#include "search/match/MatcherFactory.h"
#include "search/Query.h"
#include "search/RunSink.h"

namespace {

// Prints results to stdout and skipped files to stderr; keeps the run's error.
class PrintingSink final : public RunSink {
 public:
  void AppendResult(const std::string& path) override {
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc('\n', stdout);
  }
  void SetMaximum(long long) override {}
  void SetPosition(long long) override {}
  void RunEnded() override {}
  void FileSkipped(const std::string& path, const std::string& reason, Skip) override {
    std::fprintf(stderr, "skipped: %s: %s\n", path.c_str(), reason.c_str());
  }
  void RunFailed(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = message;
  }

  std::string Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  std::mutex mutex_;
  std::string failure_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: findtext-bench [--utf8] [--codepage NAME] [--threads N]"
               " [--folder-read-ahead auto|never|always] [--search-while-dropping]"
               " [--reading io_uring|calls] --text TEXT PATH...\n");
  return 2;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) try {
  bool utf8 = false;
  bool haveText = false;
  bool searchWhileDropping = false;
  int helpers = -1;
  FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock;
  ReadAhead::Reading reading = ReadAhead::Reading::Chosen;
  std::string text;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--utf8") {
      utf8 = true;
    } else if (arg == "--search-while-dropping") {
      searchWhileDropping = true;
    } else if (arg == "--threads") {
      if (i + 1 >= argc) return Usage();
      const char* value = argv[++i];
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      if (end == value || *end != 0 || n < 0 || n > 64) return Usage();
      helpers = int(n);
    } else if (arg == "--reading") {
      if (i + 1 >= argc) return Usage();
      const std::string how = argv[++i];
      if (how == "io_uring") reading = ReadAhead::Reading::Ring;
      else if (how == "calls") reading = ReadAhead::Reading::Calls;
      else return Usage();
    } else if (arg == "--folder-read-ahead") {
      if (i + 1 >= argc) return Usage();
      const std::string when = argv[++i];
      if (when == "auto") readAhead = FolderReadAheadUse::WhenReadsBlock;
      else if (when == "never") readAhead = FolderReadAheadUse::Never;
      else if (when == "always") readAhead = FolderReadAheadUse::Always;
      else return Usage();
    } else if (arg == "--codepage" || arg == "--text") {
      if (i + 1 >= argc) return Usage();
      if (arg == "--text") {
        text = argv[++i];
        haveText = true;
      } else {
        try {
          SetAnsiCodePage(argv[++i]);
        } catch (const std::exception& error) {
          std::fprintf(stderr, "findtext-bench: %s\n", error.what());
          return 2;
        }
      }
    } else if (arg == "--") {
      for (++i; i < argc; ++i) paths.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-' && arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (!haveText || paths.empty()) return Usage();

  // A path that names nothing is skipped, as the window skips it, and said: the exit status
  // tells (3) when nothing else went wrong.
  bool missing = false;
  for (const std::string& path : paths) {
    struct stat st;
    if (StatAnyLength(path, st) == 0) continue;
    std::fprintf(stderr, "not found: %s: %s\n", path.c_str(), std::strerror(errno));
    missing = true;
  }

  // The text as it would be typed into the window.
  auto query = std::make_shared<const Query>(DecodeUtf8(text), utf8);

  // What the run's code page does with each byte and pair is probed once per process; a
  // program probes it while the user is busy (here: while the drop is expanded). Only the
  // plain test uses it: a pattern compares bytes.
  const auto prepare = [&query] {
    if (!query->PatternMode()) MatcherFactory::Prepare(query->Codec());
  };
  std::thread probe;
  try {
    probe = std::thread(prepare);
  } catch (const std::system_error&) {
    prepare();  // no thread for it: probed here
  }

  auto files = std::make_shared<FileList>();
  auto sink = std::make_shared<PrintingSink>();
  std::unique_ptr<SThread> worker;
  std::chrono::steady_clock::time_point searchStart;
  // The window refuses to start without files or without a search text.
  const auto startRun = [&] {
    if (worker || files->Count() == 0 || text.empty()) return;
    searchStart = std::chrono::steady_clock::now();
    worker = std::make_unique<SThread>(true, query, SearchView{files, sink});
    if (helpers >= 0) worker->SetReadAheadThreads(unsigned(helpers));
    worker->SetReading(reading);
    worker->Start();
  };

  // The drop is walked on a thread of its own, as the window walks it.
  const auto expandStart = std::chrono::steady_clock::now();
  DropWalk drop(paths, files, readAhead);
  if (searchWhileDropping) {
    // As soon as the list holds a file: the window refuses a start on an empty list.
    while (files->AwaitItem(0, std::chrono::milliseconds(20)) == FileSource::Awaited::NotYet) {
    }
    startRun();
  }
  drop.Wait();
  const auto expandEnd = std::chrono::steady_clock::now();
  for (const UnreadableFolder& folder : drop.Unreadable())
    std::fprintf(stderr, "unreadable folder: %s: %s\n", folder.path.c_str(), folder.reason.c_str());
  if (probe.joinable()) probe.join();
  startRun();

  std::uint64_t bytesRead = 0, coldFiles = 0, warmedFiles = 0;
  bool ring = false;
  if (worker) {
    worker->WaitFor();
    bytesRead = worker->BytesRead();
    coldFiles = worker->ColdFiles();
    warmedFiles = worker->WarmedFiles();
    ring = worker->ReadsThroughRing();
  } else {
    searchStart = std::chrono::steady_clock::now();
  }
  const auto end = std::chrono::steady_clock::now();
  std::fflush(stdout);

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "files listed: %zu\n", files->Count());
  std::fprintf(stderr, "expanding: %.3f s\n", Seconds(expandEnd - expandStart));
  std::fprintf(stderr, "searching: %.3f s\n", Seconds(end - searchStart));
  std::fprintf(stderr, "bytes read: %llu\n", static_cast<unsigned long long>(bytesRead));
  std::fprintf(stderr, "files met outside the page cache: %llu\n",
               static_cast<unsigned long long>(coldFiles));
  std::fprintf(stderr, "files warmed ahead: %llu\n", static_cast<unsigned long long>(warmedFiles));
  std::fprintf(stderr, "peak resident memory: %ld KiB\n", usage.ru_maxrss);
  if (worker) std::fprintf(stderr, "reading: %s\n", ring ? "io_uring" : "system calls");
  const std::size_t listed = files->Count();
  std::fprintf(stderr, "system calls per file: %.2f\n",
               listed > 0 ? double(SystemCallsSoFar()) / double(listed) : 0.0);
  const std::string failure = sink->Failure();
  if (!failure.empty()) {
    std::fprintf(stderr, "error: %s\n", failure.c_str());
    return 1;
  }
  return missing ? 3 : 0;
} catch (const std::exception& error) {
  // What the run could not get (memory, a thread) outside the run itself: said, never an abort.
  std::fprintf(stderr, "error: %s\n",
               dynamic_cast<const std::bad_alloc*>(&error) ? "out of memory" : error.what());
  return 1;
}
