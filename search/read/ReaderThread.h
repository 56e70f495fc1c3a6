#pragma once
// Opens and reads files on a thread of its own, for a thread that a read must never hold (the
// run's worker, reading files that are not on a local disk: a share, a FUSE mount). The caller
// waits for each step; when one has not answered a while after a stop (at once after a stop
// "now"), it gives up on it and destroys the ReaderThread, which lets the thread go. That
// thread finishes the step whenever the file system answers, and then ends: everything it
// touches is its own (its file, on a file table of its own, its buffer, the path), never the
// caller's.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "search/FileSource.h"

class StopToken;

class ReaderThread {
 public:
  ReaderThread();
  // Ends the thread, waiting for it only when it has no step in hand; otherwise lets it go.
  ~ReaderThread();
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // What Open found, as far as the reading needs it, and the file's first piece.
  struct Opened {
    bool ok = false;
    std::string reason;        // why it could not be opened, when !ok
    std::uint64_t size = 0;    // OpenFile::Size()
    bool plain = false;        // OpenFile::IsPlain()
    bool ends = false;         // OpenFile::Ends()
    const char* first = nullptr;  // the first piece, which stays until the next step
    ssize_t got = 0;           // its length, or -errno
    std::size_t wanted = 0;    // what was asked for it: want, cut to the file's size
    bool cold = false;         // its first piece was not in the page cache
  };
  // Opens the file as ContentReader::Open does, and reads up to `want` bytes from its start.
  // False when it gave up on the step.
  bool Open(const ListedFile& file, std::size_t want, const StopToken& stop, Opened& opened);
  // The open file's next piece, as PieceSource::ReadAt answers it (at most a chunk of
  // ContentReader's), copied into `into`. False when it gave up on the step.
  bool ReadAt(char* into, std::size_t want, std::uint64_t at, const StopToken& stop,
              ssize_t& got);
  // Closes the file without waiting: closing a file of a share may wait for the share too.
  void Close();

  // Whether a thread let go has not ended yet: the process must then end without its static
  // destructors (std::quick_exit), as with a run let go.
  static bool LeftRunning();

 private:
  struct Shared;
  enum class Step { Open, Read, Close, End };
  static void Run(std::shared_ptr<Shared> shared);
  // Asks for a step once the one before has answered, its arguments set by `arguments`, and
  // waits for its answer; false when it gave up waiting. Without a stop it waits for neither.
  template <typename Arguments>
  bool Ask(Step step, const StopToken* stop, Arguments arguments);
  // Waits for the step in hand to answer; false when it gives up (the lock is held throughout).
  bool Answered(std::unique_lock<std::mutex>& lock, const StopToken& stop);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
