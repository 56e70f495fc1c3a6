#include "search/walk/DropWalk.h"

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <optional>
#include <thread>
#include <utility>

#include "platform/ThreadWaits.h"
#include "search/FileList.h"
#include "search/StopToken.h"

namespace {

// Walks let go by their owner whose thread has not ended.
std::atomic<int> walksLetGo{0};

}  // namespace

struct DropWalk::State {
  std::vector<std::string> paths;
  std::shared_ptr<FileList> list;
  FolderReadAheadUse readAhead;
  std::function<void()> done;
  StopToken stop;
  std::atomic<bool> finished{false};
  mutable std::mutex mutex;  // guards what follows, and the call of done against Abandon
  std::optional<FileList::Growing> growing;
  bool abandoned = false;
  std::vector<UnreadableFolder> unreadable;
};

DropWalk::DropWalk(std::vector<std::string> paths, std::shared_ptr<FileList> list,
                   FolderReadAheadUse readAhead, std::function<void()> done)
    : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.paths = std::move(paths);
  s.list = std::move(list);
  s.readAhead = readAhead;
  s.done = std::move(done);
  s.growing.emplace(*s.list);  // before the thread starts: a run started now already waits
  try {
    thread_ = std::thread([state = state_] { Run(state); });
  } catch (const std::system_error& error) {
    // No thread for the walk: the drop ends at once, each path named with the reason.
    for (const std::string& path : s.paths)
      s.unreadable.push_back({path, std::string("no thread to walk it: ") + error.what()});
    s.growing.reset();
    s.finished.store(true, std::memory_order_release);
    if (s.done) s.done();
  }
}

DropWalk::~DropWalk() {
  Stop();
  Wait();
}

void DropWalk::Stop() { state_->stop.Request(StopToken::Level::Now); }

void DropWalk::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool DropWalk::Finished() const { return state_->finished.load(std::memory_order_acquire); }

bool DropWalk::Abandon(std::chrono::milliseconds wait) {
  Stop();
  if (AwaitFlag(state_->finished, wait)) {
    Wait();
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->abandoned && !state_->finished.load(std::memory_order_relaxed))
      walksLetGo.fetch_add(1, std::memory_order_relaxed);
    state_->abandoned = true;
    state_->growing.reset();
  }
  thread_.detach();
  return false;
}

std::vector<UnreadableFolder> DropWalk::Unreadable() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->unreadable;
}

void DropWalk::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::vector<UnreadableFolder> unreadable;
  for (const std::string& path : s.paths) {
    if (s.stop.AfterFile()) break;
    try {
      TakeDroppedItem(path, *s.list, s.stop, s.readAhead, &unreadable);
    } catch (const std::bad_alloc&) {
      // What was listed of it stays listed; the walk ends here, and says where.
      unreadable.push_back({path, "out of memory"});
      break;
    }
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  s.unreadable = std::move(unreadable);
  s.growing.reset();
  s.finished.store(true, std::memory_order_release);
  if (s.abandoned) walksLetGo.fetch_sub(1, std::memory_order_release);
  if (!s.abandoned && s.done) s.done();
}

int DropWalk::WalksLeftRunning() { return walksLetGo.load(std::memory_order_acquire); }
