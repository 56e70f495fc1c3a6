// The physical floor of a search over a tree: a reader that only reads the files a drop of the
// same paths lists (dot folders left out), and searches nothing, so that bench/compare can show
// how far above what the machine allows each tool stands.
//   read-floor [--reading calls|io_uring] [--threads N] PATH...
// Folders are shared between the threads through a queue; each is read with getdents (the
// entry's type, no stat unless the file system does not tell it: DT_UNKNOWN). With calls, each
// file is opened relative to its folder, read to a short read and closed. With io_uring, each
// file is a linked open, read and close on a registered file slot, kInFlight files in flight per
// thread, reads again only for what a first read did not take whole. stdout: files, bytes, seconds.
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/LargePageBuffer.h"

namespace {

constexpr std::size_t kPiece = std::size_t(256) << 10;
constexpr unsigned kInFlight = 32;

struct Dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Folders not yet read, and how many are being read: the walk ends when both are none.
class Folders {
 public:
  void Add(std::string folder) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(folder));
    }
    more_.notify_one();
  }
  bool Take(std::string& folder) {
    std::unique_lock<std::mutex> lock(mutex_);
    more_.wait(lock, [&] { return !queue_.empty() || busy_ == 0; });
    if (queue_.empty()) return false;
    folder = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    return true;
  }
  void Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0 && queue_.empty()) more_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable more_;
  std::deque<std::string> queue_;
  int busy_ = 0;
};

std::atomic<std::uint64_t> files{0}, bytes{0};

// Whether a file whose first piece came full is one to read on: a regular file. A link may lead
// to a device that never ends (/dev/zero); only a large file pays for the look.
bool ReadsOn(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The type of an entry whose folder did not tell it, as getdents would have: a link is a link.
unsigned char TypeOf(int folder, const char* name) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISREG(st.st_mode)) return DT_REG;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  return DT_UNKNOWN;
}

// The files and the folders (dot folders left out) of an open folder. A link is read as the
// file it leads to, as a drop lists it (a link to a folder then fails its read and is left out;
// one to a device or a FIFO is read once at most: see ReadsOn).
void List(int fd, std::vector<std::string>& names, std::vector<std::string>& folders) {
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) return;
    for (long at = 0; at < got;) {
      const auto* d = reinterpret_cast<const Dirent64*>(buffer + at);
      at += d->d_reclen;
      unsigned char type = d->d_type;
      // Some file systems (sshfs at times, many network ones) tell no type: a look tells it.
      if (type == DT_UNKNOWN) type = TypeOf(fd, d->d_name);
      if (type == DT_REG || type == DT_LNK) names.push_back(d->d_name);
      if (type == DT_DIR && d->d_name[0] != '.') folders.push_back(d->d_name);
    }
  }
}

void ReadWithCalls(int folder, const std::vector<std::string>& names,
                   const LargePageBuffer& buffer) {
  for (const std::string& name : names) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    for (bool first = true;; first = false) {
      const ssize_t got = read(fd, buffer.get(), kPiece);
      if (first && got >= 0) ++files;
      if (got > 0) bytes += std::uint64_t(got);
      if (got < ssize_t(kPiece) || (first && !ReadsOn(fd))) break;
    }
    close(fd);
  }
}

class Ring {
 public:
  Ring() : buffers_(kInFlight * kPiece), rest_(kPiece) {
    io_uring_params params{};
    params.flags = 0;
    if (io_uring_queue_init_params(3 * kInFlight, &ring_, &params) < 0 ||
        io_uring_register_files_sparse(&ring_, kInFlight) < 0) {
      std::fprintf(stderr, "read-floor: io_uring refused\n");
      std::exit(1);
    }
    unsigned workers[2] = {kInFlight, 0};
    io_uring_register_iowq_max_workers(&ring_, workers);
  }
  ~Ring() { io_uring_queue_exit(&ring_); }

  void Read(int folder, const std::vector<std::string>& names) {
    for (std::size_t first = 0; first < names.size(); first += kInFlight) {
      const std::size_t count = std::min<std::size_t>(kInFlight, names.size() - first);
      for (std::size_t k = 0; k < count; ++k) {
        io_uring_sqe* open = io_uring_get_sqe(&ring_);
        io_uring_prep_openat_direct(open, folder, names[first + k].c_str(),
                                    O_RDONLY | O_NONBLOCK, 0, unsigned(k));
        open->flags |= IOSQE_IO_LINK;
        io_uring_sqe_set_data64(open, ~0ull);
        io_uring_sqe* read = io_uring_get_sqe(&ring_);
        io_uring_prep_read(read, int(k), buffers_.get() + k * kPiece, kPiece, 0);
        read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_LINK;
        io_uring_sqe_set_data64(read, k);
        io_uring_sqe* close = io_uring_get_sqe(&ring_);
        io_uring_prep_close_direct(close, unsigned(k));
        io_uring_sqe_set_data64(close, ~0ull);
      }
      // Every open, read and close answers, done or cancelled: a file whose completions were
      // skipped on success was once lost on a FUSE mount, and the reader waited for it forever.
      io_uring_submit_and_wait(&ring_, unsigned(3 * count));
      for (unsigned seen = 0; seen < 3 * count;) {
        io_uring_cqe* cqe = nullptr;
        if (io_uring_peek_cqe(&ring_, &cqe) != 0) {
          io_uring_submit_and_wait(&ring_, 1);
          continue;
        }
        const std::uint64_t k = io_uring_cqe_get_data64(cqe);
        const int got = cqe->res;
        io_uring_cqe_seen(&ring_, cqe);
        ++seen;
        if (k == ~0ull || got < 0) continue;  // an open or a close, or a read that failed
        ++files;
        bytes += std::uint64_t(got);
        // Larger than a piece: the rest the plain way (hardly any file of a source tree).
        if (std::size_t(got) == kPiece) ReadRest(folder, names[first + k]);
      }
    }
  }

 private:
  void ReadRest(int folder, const std::string& name) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (ReadsOn(fd)) {
      for (off_t at = off_t(kPiece);;) {
        const ssize_t got = pread(fd, rest_.get(), kPiece, at);
        if (got <= 0) break;
        bytes += std::uint64_t(got);
        at += got;
      }
    }
    close(fd);
  }

  io_uring ring_{};
  LargePageBuffer buffers_;
  LargePageBuffer rest_;
};

void Reader(Folders& queue, bool ring) {
  const LargePageBuffer buffer(kPiece);
  std::unique_ptr<Ring> myRing = ring ? std::make_unique<Ring>() : nullptr;
  std::string folder;
  std::vector<std::string> names, folders;
  while (queue.Take(folder)) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      names.clear();
      folders.clear();
      List(fd, names, folders);
      for (const std::string& sub : folders) queue.Add(folder + "/" + sub);
      if (myRing)
        myRing->Read(fd, names);
      else
        ReadWithCalls(fd, names, buffer);
      close(fd);
    }
    queue.Done();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ring = false;
  unsigned threads = std::thread::hardware_concurrency();
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reading" && i + 1 < argc) {
      const std::string how = argv[++i];
      if (how != "calls" && how != "io_uring") return 2;
      ring = how == "io_uring";
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = unsigned(std::max(1, std::atoi(argv[++i])));
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: read-floor [--reading calls|io_uring] [--threads N] PATH...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  Folders queue;
  for (const std::string& path : paths) queue.Add(path);
  std::vector<std::thread> readers;
  for (unsigned k = 0; k < threads; ++k) readers.emplace_back(Reader, std::ref(queue), ring);
  for (std::thread& reader : readers) reader.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files: %llu\nbytes: %llu\nseconds: %.3f\n",
              static_cast<unsigned long long>(files.load()),
              static_cast<unsigned long long>(bytes.load()), seconds);
  return 0;
}
