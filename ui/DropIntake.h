#pragma once
// The window's side of taking drops in. Each drop is walked into LISTA's list on a thread of its
// own (DropWalk), one drop after another in the order they came, so that the window repaints,
// answers and closes while a folder is slow to list or never answers; the rows follow every
// tenth of a second. From the first drop until the last has been walked the list counts as
// growing, so a search started meanwhile searches every dropped file, as if the drops had been
// taken in first. A clear of the list ends every drop at once (what they list later is not
// taken), and closing lets a walk stuck in a folder's read go.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/FileList.h"
#include "search/walk/DropWalk.h"

class FileListModel;

class DropIntake : public QObject {
  Q_OBJECT

 public:
  explicit DropIntake(FileListModel* list, QObject* parent = nullptr);
  ~DropIntake() override;

  // Takes the dropped paths in, after the drops before them.
  void Take(std::vector<std::string> paths);
  // True from a drop until the last drop has been walked.
  bool Busy() const { return walk_ != nullptr; }
  // Ends every drop now, the one walking and those waiting. The list is cleared next.
  void Cancel();
  // Ends every drop for the window's closing, waiting up to `wait` for the walk: false when it
  // is still inside a folder's read and was let go.
  bool Abandon(std::chrono::milliseconds wait);

 signals:
  // The last drop has been walked: the folders of every drop since the last report that could
  // not be read.
  void Ended(std::vector<UnreadableFolder> unreadable);

 private:
  void StartNext();
  // Posted by a walk's thread once it has ended, by name: the event carries nothing the walk's
  // thread wrote, the walk's number travels through ended_.
  Q_INVOKABLE void WalkEnded();
  bool LetGo(std::chrono::milliseconds wait);

  FileListModel* const list_;
  QTimer catchUp_;
  std::deque<std::vector<std::string>> waiting_;
  std::unique_ptr<DropWalk> walk_;
  std::uint64_t walks_ = 0;  // the number of the walk going on: a stale end is not taken
  std::atomic<std::uint64_t> ended_{0};  // the number of the walk that ended last
  std::optional<FileList::Growing> growing_;
  std::vector<UnreadableFolder> unreadable_;
};
