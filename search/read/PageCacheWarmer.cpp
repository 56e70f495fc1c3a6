#include "search/read/PageCacheWarmer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/FileOpener.h"
#include "platform/PrivateFileTable.h"
#include "search/StopToken.h"

namespace {

// How much of each file is asked for: a run's first pieces.
constexpr std::uint64_t kWarmBytes = std::uint64_t(256) << 10;

}  // namespace

struct PageCacheWarmer::State {
  explicit State(std::shared_ptr<const StopToken> token) : stop(std::move(token)) {}

  const std::shared_ptr<const StopToken> stop;
  std::atomic<std::uint64_t> warmed{0};
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> paths;  // paths[k] is the list's item base + k
  std::size_t base = 0;
  std::size_t next = 0;           // the next index to warm
  std::size_t worker = 0;         // the worker's index, while warming
  std::atomic<bool> warming{false};  // the disk was seen cold: the threads run
  bool started = false;           // ... and were started (they rest, never end, until the run ends)
  std::size_t met = 0;            // files the threads met since they last looked back
  std::size_t missed = 0;         // ... and of those, the ones out of the page cache
};

PageCacheWarmer::PageCacheWarmer(std::shared_ptr<const StopToken> stop)
    : state_(std::make_shared<State>(std::move(stop))) {}

PageCacheWarmer::~PageCacheWarmer() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->paths.clear();
  }
  state_->wake.notify_all();
}

std::uint64_t PageCacheWarmer::WarmedFiles() const {
  return state_->warmed.load(std::memory_order_relaxed);
}

bool PageCacheWarmer::Warming() const { return state_->warming.load(std::memory_order_relaxed); }

void PageCacheWarmer::WorkerAt(std::size_t i, std::uint64_t coldFiles) {
  State& s = *state_;
  bool cold = false;
  if (i >= lookAt_) {
    cold = coldFiles - coldBefore_ >= kColdEnough;
    coldBefore_ = coldFiles;
    lookAt_ = i + kColdWindow;
  }
  if (!cold && !Warming()) return;  // a warm run: nothing to share
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.worker = i;
    while (s.base < i && !s.paths.empty()) {
      s.paths.pop_front();
      ++s.base;
    }
    if (cold) s.warming = true;
    if (cold && !s.started) {
      s.started = true;
      // A thread the system will not give (memory, a limit on threads) is one warmer fewer.
      try {
        for (unsigned k = 0; k < kThreads; ++k) std::thread(Warm, state_).detach();
      } catch (const std::system_error&) {
      }
    }
  }
  s.wake.notify_all();  // room ahead, or the disk cold again
}

void PageCacheWarmer::Ahead(std::size_t first, const std::vector<std::string>& paths) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.paths.empty()) s.base = first;
    if (first != s.base + s.paths.size()) return;  // not next to what it holds
    s.paths.insert(s.paths.end(), paths.begin(), paths.end());
  }
  s.wake.notify_all();
}

void PageCacheWarmer::Forget(std::size_t i) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->paths.clear();
  state_->base = state_->next = i;
}

void PageCacheWarmer::Warm(std::shared_ptr<State> shared) {
  UsePrivateFileTable();
  State& s = *shared;
  FileOpener opener;
  std::unique_lock<std::mutex> lock(s.mutex);
  while (!s.stop->Now()) {
    s.next = std::max({s.next, s.base, s.worker});
    if (!s.warming || s.next >= s.base + s.paths.size() || s.next >= s.worker + kReach) {
      s.wake.wait(lock);
      continue;
    }
    const std::string path = s.paths[s.next - s.base];
    ++s.next;
    lock.unlock();
    bool missed = false;
    const OpenFile file = opener.Open(path);
    if (file.Ok()) {
      s.warmed.fetch_add(1, std::memory_order_relaxed);
      if (!file.Cached()) {
        missed = true;
        file.WillNeed(kWarmBytes);
      }
    }
    lock.lock();
    ++s.met;
    if (missed) ++s.missed;
    if (s.met >= kRestWindow) {
      if (s.missed < kColdEnough) s.warming = false;
      s.met = s.missed = 0;
    }
  }
}
