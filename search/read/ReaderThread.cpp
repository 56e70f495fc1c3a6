#include "search/read/ReaderThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <new>
#include <optional>

#include "platform/FileOpener.h"
#include "platform/LargePageBuffer.h"
#include "platform/OpenFile.h"
#include "platform/PrivateFileTable.h"
#include "search/StopToken.h"
#include "search/read/ContentReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// After the stop command a step in hand has this long to answer: a share that answers finishes
// the file in hand, as a local disk does; one that does not is let go. "Now" lets it go at once.
constexpr std::chrono::milliseconds kStopGrace{200};
// How long the end of a run waits for the close of its last file before it lets the thread go.
constexpr std::chrono::milliseconds kCloseWait{100};
// How often a caller waiting for a step looks at the stop.
constexpr std::chrono::milliseconds kStopLook{10};
// The most one read asks for: the buffer the thread keeps (a caller's may have grown far beyond
// it for a file that pattern mode holds whole).
constexpr std::size_t kLargestRead = ContentReader::kDefaultChunk;

// Threads let go that have not ended.
std::atomic<int> leftRunning{0};

}  // namespace

struct ReaderThread::Shared {
  std::mutex mutex;
  std::condition_variable asked;     // the thread waits for a step
  std::condition_variable answered;  // the caller waits for its answer
  bool pending = false;              // a step is asked and not answered yet
  bool letGo = false;                // the caller has gone: end after the step in hand
  Step step = Step::End;
  // The step's arguments.
  ListedFile file;
  std::size_t want = 0;
  std::uint64_t at = 0;
  // Its answer: the piece lies in the thread's buffer, which stays until the next step.
  Opened opened;
  const char* piece = nullptr;
  ssize_t got = 0;
};

namespace {

// What only the thread touches: on its own file table, so closed on it too.
struct Reading {
  FileOpener opener;
  OpenFile file;
  std::optional<HandleSource> source;
  std::uint64_t cold = 0;
  LargePageBuffer buffer;

  // Mapped at the first read, for the largest.
  char* Room() {
    if (!buffer.get()) buffer.Resize(kLargestRead);
    return buffer.get();
  }
};

}  // namespace

bool ReaderThread::LeftRunning() { return leftRunning.load(std::memory_order_acquire) > 0; }

ReaderThread::ReaderThread() : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread(Run, shared_);
}

ReaderThread::~ReaderThread() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // The close of the last file is most often under way still, and ends at once.
  if (shared_->pending && shared_->step == Step::Close)
    shared_->answered.wait_for(lock, kCloseWait, [this] { return !shared_->pending; });
  if (shared_->pending) {
    // A step that has not answered: the thread ends after it.
    shared_->letGo = true;
    leftRunning.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    thread_.detach();
    return;
  }
  shared_->step = Step::End;
  shared_->pending = true;
  shared_->asked.notify_one();
  lock.unlock();
  thread_.join();
}

void ReaderThread::Run(std::shared_ptr<Shared> shared) {
  Shared& s = *shared;
  bool letGo = false;
  {
    UsePrivateFileTable();
    Reading me;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      s.asked.wait(lock, [&s] { return s.pending; });
      const Step step = s.step;
      if (step == Step::End) break;
      // The step's arguments stay as they are until it is answered.
      lock.unlock();
      Opened opened;
      const char* piece = nullptr;
      ssize_t got = 0;
      try {
        switch (step) {
          case Step::Open: {
            me.source.reset();
            me.file = me.opener.Open(s.file.path);  // never as plain: this is no local disk
            opened.ok = me.file.Ok();
            if (!opened.ok) {
              opened.reason = me.file.Reason();
              break;
            }
            opened.size = me.file.Size();
            opened.plain = me.file.IsPlain();
            opened.ends = me.file.Ends();
            opened.wanted = std::min(s.want, kLargestRead);
            if (opened.size > 0 && opened.size < opened.wanted) opened.wanted = opened.size;
            me.source.emplace(me.file, me.cold);
            const std::uint64_t coldBefore = me.cold;
            opened.first = me.Room();
            opened.got = me.source->ReadAt(me.Room(), opened.wanted, 0);
            opened.cold = me.cold != coldBefore;
            break;
          }
          case Step::Read:
            if (!me.source) {
              got = -EBADF;
              break;
            }
            piece = me.Room();
            got = me.source->ReadAt(me.Room(), std::min(s.want, kLargestRead), s.at);
            break;
          case Step::Close:
            me.source.reset();
            me.file = OpenFile();
            break;
          case Step::End:
            break;
        }
      } catch (const std::bad_alloc&) {
        opened = Opened();
        opened.reason = "out of memory";
        got = -ENOMEM;
      }
      lock.lock();
      s.opened = std::move(opened);
      s.piece = piece;
      s.got = got;
      s.pending = false;
      s.answered.notify_all();
      if (s.letGo) {
        letGo = true;
        break;
      }
    }
    // The file and the held folder are closed here, on the table they are in.
  }
  shared.reset();
  if (letGo) leftRunning.fetch_sub(1, std::memory_order_release);
}

bool ReaderThread::Answered(std::unique_lock<std::mutex>& lock, const StopToken& stop) {
  std::optional<Clock::time_point> stopSeen;
  while (shared_->pending) {
    if (stop.Now()) return false;
    if (stop.AfterFile()) {
      const Clock::time_point now = Clock::now();
      if (!stopSeen) stopSeen = now;
      else if (now - *stopSeen >= kStopGrace) return false;
    }
    shared_->answered.wait_for(lock, kStopLook);
  }
  return true;
}

template <typename Arguments>
bool ReaderThread::Ask(Step step, const StopToken* stop, Arguments arguments) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // A close asked before may still be under way.
  if (stop ? !Answered(lock, *stop) : shared_->pending) return false;
  arguments(*shared_);
  shared_->step = step;
  shared_->pending = true;
  shared_->asked.notify_one();
  return !stop || Answered(lock, *stop);
}

bool ReaderThread::Open(const ListedFile& file, std::size_t want, const StopToken& stop,
                        Opened& opened) {
  const bool answered = Ask(Step::Open, &stop, [&](Shared& s) {
    s.file = file;
    s.want = want;
  });
  if (!answered) return false;
  // Answered: the thread waits for the next step, and touches none of this meanwhile.
  std::lock_guard<std::mutex> lock(shared_->mutex);
  opened = std::move(shared_->opened);
  return true;
}

bool ReaderThread::ReadAt(char* into, std::size_t want, std::uint64_t at, const StopToken& stop,
                          ssize_t& got) {
  const bool answered = Ask(Step::Read, &stop, [&](Shared& s) {
    s.want = want;
    s.at = at;
  });
  if (!answered) return false;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  got = shared_->got;
  if (got > 0) std::memcpy(into, shared_->piece, std::size_t(got));
  return true;
}

void ReaderThread::Close() {
  Ask(Step::Close, nullptr, [](Shared&) {});
}
