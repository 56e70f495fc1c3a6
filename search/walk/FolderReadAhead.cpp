#include "search/walk/FolderReadAhead.h"

#include "platform/ThreadWaits.h"

#include <system_error>

namespace {

// Read-ahead goes this deep below the dropped folder; deeper, the walk reads alone (each
// folder read ahead holds a handle).
constexpr std::size_t kDeepest = 48;

}  // namespace

FolderReadAhead::FolderReadAhead(unsigned threads, std::size_t window, std::size_t handles)
    : window_(window), handles_(handles) {
  // A thread the system will not give is one fewer: with none, the walk reads every folder
  // itself (Take reads a folder no thread has begun).
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

FolderReadAhead::~FolderReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FolderReadAhead::Ask(const FolderPlace& place, const FolderRead& read) {
  const bool asks = read.folder && place.size() < kDeepest;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expanded_.insert(read.id);
    if (asks) AskLocked(place, read);
  }
  if (asks) work_.notify_all();  // else no thread to wake, folder after folder of a deep chain
}

bool FolderReadAhead::ReadsSeldomWait() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reads_ < 512) return false;
  const bool seldom = waits_ * 32 < reads_;
  reads_ = waits_ = 0;
  return seldom;
}

void FolderReadAhead::AskLocked(const FolderPlace& place, const FolderRead& read) {
  if (!read.folder || place.size() >= kDeepest) return;
  // The same subfolders, counted the same way, as the walk enters them.
  FolderPlace child = place;
  child.push_back(0);
  for (const DirectoryReader::Entry& entry : read.entries) {
    if (entry.kind != DirectoryReader::Kind::Directory || entry.name[0] == '.') continue;
    asked_.emplace(child, Task{read.folder, entry.name});
    ++child.back();
  }
}

std::optional<FolderRead> FolderReadAhead::Take(const FolderPlace& place) {
  // Never asked for; and a place in a deep chain is long to copy and compare.
  if (place.size() > kDeepest) return std::nullopt;
  std::unique_lock<std::mutex> lock(mutex_);
  taken_ = place;
  // What lies before this place will not be taken: a folder walked already by another route,
  // or one the walk could not enter.
  std::map<FolderPlace, FolderRead> dropped;
  for (auto it = read_.begin(); it != read_.end() && it->first < place;) {
    held_ -= it->second.folder != nullptr;
    dropped.insert(read_.extract(it++));
  }
  asked_.erase(asked_.begin(), asked_.lower_bound(place));
  std::optional<FolderRead> taken;
  const auto task = asked_.find(place);
  if (task != asked_.end()) {
    // Not begun: quicker read here than waited for.
    Task mine = std::move(task->second);
    asked_.erase(task);
    lock.unlock();
    work_.notify_all();
    return ReadFolder(mine.parent->fd(), mine.name);
  }
  done_.wait(lock, [&] { return reading_.count(place) == 0; });
  const auto found = read_.find(place);
  if (found != read_.end()) {
    held_ -= found->second.folder != nullptr;
    taken = std::move(found->second);
    read_.erase(found);
  }
  lock.unlock();
  work_.notify_all();  // room in the window
  return taken;
}

void FolderReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] {
      return stop_ || (!asked_.empty() && reading_.size() + read_.size() < window_ &&
                       reading_.size() + held_ < handles_);
    });
    if (stop_) return;
    // The first in the walk's order: the next the walk will want.
    auto next = asked_.begin();
    const FolderPlace place = next->first;
    Task task = std::move(next->second);
    asked_.erase(next);
    reading_.insert(place);
    lock.unlock();
    const std::int64_t blocksBefore = BlocksReadByThisThread();
    FolderRead read;
    bool failed = false;
    try {
      read = ReadFolder(task.parent->fd(), task.name);
    } catch (...) {
      failed = true;  // out of memory: left to the walk, which reads it itself
    }
    const bool waited = BlocksReadByThisThread() != blocksBefore;
    task.parent.reset();
    lock.lock();
    ++reads_;
    waits_ += waited;
    reading_.erase(place);
    if (!failed && !(place < taken_)) {
      if (read.ok && expanded_.insert(read.id).second) {
        AskLocked(place, read);
        read.subfoldersAsked = true;
        work_.notify_all();
      }
      held_ += read.folder != nullptr;
      read_.emplace(place, std::move(read));
    } else {
      lock.unlock();
      read = FolderRead();  // closed outside the lock
      lock.lock();
    }
    done_.notify_all();
  }
}
