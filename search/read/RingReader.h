#pragma once
// Reads plain files (ListedFile::plain) many at a time through io_uring, so that a tree of small
// files costs the kernel's work for each file and hardly a system call: for every file of a
// group the open (into a registered file slot, with no link in its path, as
// FileOpener::OpenPlain opens) and the first read are one linked pair, and the group of up to
// kInFlight files goes to the kernel in one submission, which on a warm tree comes back done.
// Each file's content is then fed to the matcher (ContentReader), reading on through the ring
// only where the matcher has not decided, and only once a look at its path has shown what the
// walk saw (PlainAsWalked); a file whose first read came back short is in hand whole. A slot's
// file is closed by the next open into the slot, or when the ring goes. One per thread.
#include <linux/openat2.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <linux/openat2.h>

#include "platform/LargePageBuffer.h"
#include "search/FileSource.h"
#include "search/read/ContentReader.h"

class ContentMatcher;
class StopToken;
struct io_uring;

class RingReader {
 public:
  static constexpr std::size_t kInFlight = 32;

  // nullptr where the system refuses io_uring (ENOSYS, EPERM, io_uring_disabled, a sandbox's
  // filter): the caller reads with system calls.
  static std::unique_ptr<RingReader> Make();
  ~RingReader();
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;

  // Whether the ring takes this file: plain, and a path the kernel resolves in one go.
  static bool Takes(const ListedFile& file);
  // Opens files[which[k]] for each k (at most kInFlight, each one the ring takes) and reads
  // their first pieces of `firstPiece` bytes, all in one go. Files started before and not
  // finished are dropped.
  void Start(const std::vector<ListedFile>& files, const std::vector<std::size_t>& which,
             std::size_t firstPiece, ContentReader& reader);
  // Whether files[index] was started, opened and first read, and, where more is to be read,
  // looked at as what the walk saw.
  bool Opened(std::size_t index) const;
  // The outcome for files[index], one of those started: its first piece fed to matcher through
  // reader's buffer, the rest read through the ring where the matcher has not decided. A file
  // that is not Opened is opened the careful way by reader, which tells why.
  FileOutcome Finish(const std::vector<ListedFile>& files, std::size_t index,
                     ContentReader& reader, ContentMatcher& matcher, const StopToken& stop);

 private:
  RingReader();
  class SlotSource;
  friend class SlotSource;
  // Submits what is queued and waits for `completions` completions.
  bool SubmitAndWait(unsigned completions);

  // The slot of files[index], or started_ when it was not started.
  std::size_t SlotOf(std::size_t index) const;
  // Collects `count` completions of what was submitted: the opens' and the reads' results.
  bool Reap(unsigned count);
  // Queues the open of files[index_[k]] into slot k and its first read, linked.
  void QueueOpenAndRead(const std::vector<ListedFile>& files, std::size_t k, bool askCacheOnly);
  // Queues the first read of slot k's file.
  void QueueRead(std::size_t k, bool askCacheOnly);
  static constexpr int kNotLooked = 1;  // looked_ of a file not looked at (a look gives 0 or -errno)

  std::unique_ptr<io_uring> ring_;
  LargePageBuffer buffers_;  // kInFlight first pieces
  std::size_t piece_ = 0;      // the size of each
  bool works_ = true;          // the last start's submissions came back
  bool cachedLookups_ = true;  // the kernel opens with RESOLVE_CACHED (5.12 on)
  open_how how_[kInFlight];    // read by the kernel when the opens are submitted
  // Of the files started: which file each slot holds, the open's and the first read's result.
  std::size_t index_[kInFlight];
  int opened_[kInFlight];
  int got_[kInFlight];
  int looked_[kInFlight];
  struct statx looks_[kInFlight];  // what each path named just after its first read
  std::size_t started_ = 0;
};
