#include "ui/DropIntake.h"

#include <QMetaObject>
#include <utility>

#include "ui/FileListModel.h"

namespace {

// How often the rows follow a drop that is being walked.
constexpr std::chrono::milliseconds kCatchUpInterval{100};

}  // namespace

DropIntake::DropIntake(FileListModel* list, QObject* parent) : QObject(parent), list_(list) {
  catchUp_.setInterval(kCatchUpInterval);
  connect(&catchUp_, &QTimer::timeout, this, [this] { list_->CatchUp(); });
}

// The window lets its drops go before its lists go; here only a walk is left to let go.
DropIntake::~DropIntake() { LetGo(std::chrono::milliseconds(0)); }

void DropIntake::Take(std::vector<std::string> paths) {
  waiting_.push_back(std::move(paths));
  if (!walk_) StartNext();
}

void DropIntake::StartNext() {
  if (!growing_) growing_.emplace(*list_->Files());
  const std::uint64_t number = ++walks_;
  walk_ = std::make_unique<DropWalk>(
      std::move(waiting_.front()), list_->Files(), FolderReadAheadUse::WhenReadsBlock,
      [this, number] {
        // On the walk's thread; never after Abandon, which the destructor calls.
        ended_.store(number, std::memory_order_release);
        QMetaObject::invokeMethod(this, "WalkEnded", Qt::QueuedConnection);
      });
  waiting_.pop_front();
  catchUp_.start();
}

void DropIntake::WalkEnded() {
  // Cancelled after it ended, or the end of a walk taken already by an earlier event.
  if (!walk_ || ended_.load(std::memory_order_acquire) != walks_) return;
  walk_->Wait();
  for (UnreadableFolder& folder : walk_->Unreadable()) unreadable_.push_back(std::move(folder));
  walk_.reset();
  list_->CatchUp();
  if (!waiting_.empty()) {
    StartNext();
    return;
  }
  catchUp_.stop();
  growing_.reset();
  emit Ended(std::exchange(unreadable_, {}));
}

void DropIntake::Cancel() { LetGo(std::chrono::milliseconds(0)); }

bool DropIntake::Abandon(std::chrono::milliseconds wait) {
  const bool ended = LetGo(wait);
  list_->CatchUp();  // what was taken in stays
  return ended;
}

bool DropIntake::LetGo(std::chrono::milliseconds wait) {
  waiting_.clear();
  unreadable_.clear();
  bool ended = true;
  if (walk_) ended = walk_->Abandon(wait);
  walk_.reset();
  catchUp_.stop();
  growing_.reset();
  return ended;
}
