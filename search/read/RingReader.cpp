#include "search/read/RingReader.h"

#include <fcntl.h>
#include <liburing.h>
#include <linux/limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "platform/FileOpener.h"
#include "platform/SystemCalls.h"
#include "platform/ThreadSanitizer.h"
#include "search/StopToken.h"


namespace {

// How every plain file is opened: as FileOpener::OpenPlain opens it, with no link anywhere in
// its path (a file in a slot is in no table of handles, so nothing for a new program to inherit:
// O_CLOEXEC is refused there).
open_how PlainOpen() {
  open_how how{};
  how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return how;
}
// What one submission holds at most: for each file a linked open and read, and reads again.
constexpr unsigned kEntries = 4 * RingReader::kInFlight;

enum Op : std::uint64_t { kOpen = 0, kRead = 1 };
std::uint64_t Tag(std::size_t slot, Op op) { return std::uint64_t(slot) << 1 | op; }

// liburing maps and unmaps rings with system calls of its own, which the thread sanitizer does
// not see: a ring mapped where an ended one was would look to it like memory two threads share
// without a lock. It is told what the kernel ensures: a ring's end comes before what is mapped
// after it.
char ringsRemapped;
void RingMapped() { TellSanitizerAcquire(&ringsRemapped); }
void RingUnmapping() { TellSanitizerRelease(&ringsRemapped); }

}  // namespace

// The rest of a file whose first piece came with its open: read through the ring from its slot.
class RingReader::SlotSource final : public PieceSource {
 public:
  SlotSource(RingReader& ring, unsigned slot) : ring_(ring), slot_(slot) {}
  ssize_t ReadAt(char* into, std::size_t want, std::uint64_t at) override {
    io_uring_sqe* sqe = io_uring_get_sqe(ring_.ring_.get());
    io_uring_prep_read(sqe, int(slot_), into, unsigned(want), at);
    sqe->flags |= IOSQE_FIXED_FILE;
    io_uring_sqe_set_data64(sqe, Tag(slot_, kRead));
    if (!ring_.SubmitAndWait(1)) return -EIO;
    io_uring_cqe* cqe = nullptr;
    if (io_uring_peek_cqe(ring_.ring_.get(), &cqe) != 0 || !cqe) return -EIO;
    const ssize_t got = cqe->res;
    io_uring_cqe_seen(ring_.ring_.get(), cqe);
    return got;
  }

 private:
  RingReader& ring_;
  unsigned slot_;
};

RingReader::RingReader() : ring_(new io_uring{}) {}

RingReader::~RingReader() {
  if (ring_->ring_fd <= 0) return;
  RingUnmapping();
  io_uring_queue_exit(ring_.get());  // closes the slots' files too
}

std::unique_ptr<RingReader> RingReader::Make() {
  std::unique_ptr<RingReader> reader(new RingReader);
  io_uring* ring = reader->ring_.get();
  // One thread submits and reaps: the kernel may then run completions only when asked.
  io_uring_params params{};
  params.flags = 0;
  int status = io_uring_queue_init_params(kEntries, ring, &params);
  if (status == -EINVAL) {  // an older kernel
    params = io_uring_params{};
    status = io_uring_queue_init_params(kEntries, ring, &params);
  }
  if (status < 0) {
    ring->ring_fd = 0;
    return nullptr;
  }
  RingMapped();
  if (io_uring_register_files_sparse(ring, kInFlight) < 0) return nullptr;
  // A real open into a slot tells whether this kernel opens into slots, refusing links, at all.
  io_uring_sqe* sqe = io_uring_get_sqe(ring);
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY;
  how.resolve = RESOLVE_NO_SYMLINKS;
  io_uring_prep_openat2_direct(sqe, AT_FDCWD, "/", &how, 0);
  if (!reader->SubmitAndWait(1)) return nullptr;
  io_uring_cqe* cqe = nullptr;
  if (io_uring_peek_cqe(ring, &cqe) != 0 || !cqe) return nullptr;
  const bool opens = cqe->res >= 0;
  io_uring_cqe_seen(ring, cqe);
  return opens ? std::move(reader) : nullptr;
}

bool RingReader::Takes(const ListedFile& file) { return file.plain && file.path.size() < PATH_MAX; }

bool RingReader::SubmitAndWait(unsigned completions) {
  for (;;) {
    CountSystemCalls();
    const int status = io_uring_submit_and_wait(ring_.get(), completions);
    if (status >= 0) return true;
    if (status != -EINTR && status != -EAGAIN && status != -EBUSY) return false;
  }
}

bool RingReader::Reap(unsigned count) {
  for (unsigned seen = 0; seen < count;) {
    io_uring_cqe* cqe = nullptr;
    if (io_uring_peek_cqe(ring_.get(), &cqe) != 0 || !cqe) {
      if (!SubmitAndWait(1)) return false;
      continue;
    }
    const std::uint64_t tag = io_uring_cqe_get_data64(cqe);
    (tag & 1 ? got_ : opened_)[tag >> 1] = cqe->res;
    io_uring_cqe_seen(ring_.get(), cqe);
    ++seen;
  }
  return true;
}

void RingReader::QueueOpenAndRead(const std::vector<ListedFile>& files, std::size_t k,
                                  bool askCacheOnly) {
  io_uring* ring = ring_.get();
  how_[k] = PlainOpen();
  if (askCacheOnly && cachedLookups_) how_[k].resolve |= RESOLVE_CACHED;
  io_uring_sqe* open = io_uring_get_sqe(ring);
  io_uring_prep_openat2_direct(open, AT_FDCWD, files[index_[k]].path.c_str(), &how_[k],
                               unsigned(k));
  open->flags |= IOSQE_IO_LINK;
  io_uring_sqe_set_data64(open, Tag(k, kOpen));
  QueueRead(k, askCacheOnly);
}

void RingReader::QueueRead(std::size_t k, bool askCacheOnly) {
  io_uring_sqe* read = io_uring_get_sqe(ring_.get());
  io_uring_prep_read(read, int(k), buffers_.get() + k * piece_, unsigned(piece_), 0);
  read->flags |= IOSQE_FIXED_FILE;
  if (askCacheOnly) read->rw_flags = RWF_NOWAIT;
  io_uring_sqe_set_data64(read, Tag(k, kRead));
}

void RingReader::Start(const std::vector<ListedFile>& files, const std::vector<std::size_t>& which,
                       std::size_t firstPiece, ContentReader& reader) {
  const std::size_t count = which.size();
  if (piece_ != firstPiece) {
    buffers_ = LargePageBuffer(kInFlight * firstPiece);
    piece_ = firstPiece;
  }
  started_ = count;
  // Each file is asked of the caches alone first: its path of the cache of names (an open that
  // would wait for the disk is not left to the kernel's workers, where the read linked to it
  // would wait for the disk too, unseen), its first piece of the page cache. A miss tells the
  // disk is cold, and that file goes again, waiting for the disk, with the others that missed.
  for (std::size_t k = 0; k < count; ++k) {
    index_[k] = which[k];
    looked_[k] = kNotLooked;
    QueueOpenAndRead(files, k, true);
  }
  works_ = SubmitAndWait(unsigned(2 * count)) && Reap(unsigned(2 * count));
  unsigned again = 0;
  for (std::size_t k = 0; works_ && k < count; ++k) {
    if (opened_[k] == -EAGAIN || (opened_[k] == -EINVAL && cachedLookups_)) {
      // A name not in the cache, or (EINVAL) a kernel that knows no cached-only lookup: it
      // is never asked for one again.
      if (opened_[k] == -EINVAL) cachedLookups_ = false;
      else reader.CountCold();
      QueueOpenAndRead(files, k, false);
      again += 2;
    } else if (opened_[k] >= 0 && got_[k] == -EAGAIN) {
      reader.CountCold();
      QueueRead(k, false);
      ++again;
    }
  }
  if (again > 0) works_ = SubmitAndWait(again) && Reap(again);
  // A file whose first read filled its piece is read on: before that, a look at what its path
  // names now, for Opened's check (a file in a slot cannot be looked at by its handle). The rest
  // are in hand whole. A look of the ring's would go to the kernel's workers, dearer than the
  // call itself on a warm tree.
  for (std::size_t k = 0; works_ && k < count; ++k)
    if (opened_[k] >= 0 && got_[k] >= 0 && std::size_t(got_[k]) == piece_) {
      CountSystemCalls();
      looked_[k] = statx(AT_FDCWD, files[index_[k]].path.c_str(),
                         AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &looks_[k]) == 0
                       ? 0
                       : -errno;
    }
}

std::size_t RingReader::SlotOf(std::size_t index) const {
  std::size_t k = 0;
  while (k < started_ && index_[k] != index) ++k;
  return k;
}

bool RingReader::Opened(std::size_t index) const {
  const std::size_t k = SlotOf(index);
  // Not opened here (gone, a link now, refused), not read, or not what the walk saw (a file
  // system mounted over a folder since): not read through the ring.
  if (k == started_ || !works_ || opened_[k] < 0 || got_[k] < 0) return false;
  // A short first read is the whole file: nothing more is read from it, whatever it is now.
  if (std::size_t(got_[k]) < piece_ && looked_[k] == kNotLooked) return true;
  return looked_[k] == 0 &&
         PlainAsWalked(looks_[k].stx_mode,
                       makedev(looks_[k].stx_dev_major, looks_[k].stx_dev_minor), -1);
}

FileOutcome RingReader::Finish(const std::vector<ListedFile>& files, std::size_t index,
                               ContentReader& reader, ContentMatcher& matcher,
                               const StopToken& stop) {
  // The careful way opens a file the ring did not, or tells why not.
  if (!Opened(index)) return reader.Search(files[index].path, matcher, stop);
  const std::size_t k = SlotOf(index);
  SlotSource source(*this, unsigned(k));
  ContentEnd end;
  end.atShortRead = true;
  return reader.ReadOn(buffers_.get() + k * piece_, std::size_t(got_[k]), piece_, source, end,
                       matcher, stop);
}
