// A read-only FUSE file system that serves what a hostile disk holds, for the fault tests:
//   endless     size 0, reads never reach an end ("x" bytes)
//   stalled     size 100, a read blocks until the file system goes away (a stalled network mount)
//   halting     size 1 MiB; a read from its start answers 4 KiB of "a", any other blocks until
//               the file system goes away (a share that stops answering in the middle of a file)
//   slow        1 MiB of "a" ending in "needle", each read 50 ms and at most 16 KiB
//   huge        reports 100 GiB: 300 KiB of text ending in "needle\n", then zero bytes
//   liar        reports 10 bytes, serves 1 MiB of "needle" repeated
//   loop/up     a link to ".."
//   graph/L0..L40  each Li holds links a and b to ../L(i+1); L40 holds f ("needle\n"): 2^40 routes
//   deep/...    30 folders of 200-byte names, needle.txt ("needle\n") at the bottom
//   drip/       f0..f3 ("needle\n"), listed one entry a read, each read after 300 ms (a slow share)
//   hung/       its listing blocks until the file system goes away (a share that never answers)
//   denied/     cannot be opened (permission denied, even for root)
//   broken/     lists f ("needle\n"), then its next read fails (an I/O error)
// The last four are not listed in the root, so that a walk of the root stays quick: they are
// reached by their paths.
// Every file is read with direct_io, so the kernel neither caches it nor cuts reads at its size.
// The extended attribute "user.opens" of a file tells how often it has been opened, so that a
// test knows when a reader has got to it.
//
// Usage: hostilefs [FUSE options such as -f] MOUNTPOINT   (the mount is always read-only)
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kGraphLevels = 40;
constexpr int kDeepLevels = 30;
const std::string kDeepName(200, 'd');

constexpr int kDripFiles = 4;
constexpr auto kDripDelay = std::chrono::milliseconds(300);

constexpr std::uint64_t kSlowSize = std::uint64_t(1) << 20;
constexpr std::size_t kSlowPiece = std::size_t(16) << 10;
constexpr auto kSlowDelay = std::chrono::milliseconds(50);
constexpr std::uint64_t kHaltingSize = std::uint64_t(1) << 20;
constexpr std::size_t kHaltingAnswer = 4096;
constexpr std::uint64_t kHugeSize = std::uint64_t(100) << 30;
constexpr std::uint64_t kHugeText = std::uint64_t(300) << 10;
constexpr std::uint64_t kLiarSize = 10;
constexpr std::uint64_t kLiarServed = std::uint64_t(1) << 20;
// A stalled read gives up after this long even if nobody unmounts, so nothing waits for good.
constexpr auto kLongestStall = std::chrono::minutes(10);

enum Kind {
  Missing,
  Root,
  LoopDir,
  LoopUp,
  GraphDir,
  GraphLevel,  // index: the level
  GraphLink,   // index: the level holding it; second: 0 for a, 1 for b
  GraphFile,
  DeepDir,  // index: 0 for deep itself, k for the k-th folder below it
  DeepFile,
  Endless,
  Stalled,
  Halting,
  Slow,
  Huge,
  Liar,
  DripDir,
  HungDir,
  DeniedDir,
  BrokenDir,
  SmallFile,  // the files of drip and broken
  KindCount
};

struct Node {
  Kind kind = Missing;
  int index = 0;
  int second = 0;
};

std::atomic<unsigned> opens[KindCount];

const char* const kRootFiles[] = {"endless", "stalled", "halting", "slow", "huge", "liar"};
const Kind kRootFileKinds[] = {Endless, Stalled, Halting, Slow, Huge, Liar};

std::vector<std::string> Split(const char* path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == 0) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return parts;
}

// "L12" -> 12, anything else -> -1.
int GraphLevelOf(const std::string& name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'L') return -1;
  int level = 0;
  for (std::size_t k = 1; k < name.size(); ++k) {
    if (name[k] < '0' || name[k] > '9') return -1;
    level = level * 10 + (name[k] - '0');
  }
  return level <= kGraphLevels && std::to_string(level) == name.substr(1) ? level : -1;
}

Node Find(const char* path) {
  const std::vector<std::string> parts = Split(path);
  if (parts.empty()) return {Root};
  const std::string& top = parts[0];
  for (std::size_t k = 0; k < sizeof kRootFiles / sizeof *kRootFiles; ++k)
    if (top == kRootFiles[k]) return parts.size() == 1 ? Node{kRootFileKinds[k]} : Node{};
  if (top == "loop") {
    if (parts.size() == 1) return {LoopDir};
    if (parts.size() == 2 && parts[1] == "up") return {LoopUp};
    return {};
  }
  if (top == "graph") {
    if (parts.size() == 1) return {GraphDir};
    const int level = GraphLevelOf(parts[1]);
    if (level < 0) return {};
    if (parts.size() == 2) return {GraphLevel, level};
    if (parts.size() > 3) return {};
    if (level == kGraphLevels) return parts[2] == "f" ? Node{GraphFile} : Node{};
    if (parts[2] == "a") return {GraphLink, level, 0};
    if (parts[2] == "b") return {GraphLink, level, 1};
    return {};
  }
  const char* const folders[] = {"drip", "hung", "denied", "broken"};
  const Kind folderKinds[] = {DripDir, HungDir, DeniedDir, BrokenDir};
  for (std::size_t k = 0; k < 4; ++k) {
    if (top != folders[k]) continue;
    if (parts.size() == 1) return {folderKinds[k]};
    if (parts.size() > 2) return {};
    if (folderKinds[k] == BrokenDir && parts[1] == "f") return {SmallFile};
    for (int f = 0; folderKinds[k] == DripDir && f < kDripFiles; ++f)
      if (parts[1] == "f" + std::to_string(f)) return {SmallFile, f};
    return {};
  }
  if (top == "deep") {
    const int below = int(parts.size()) - 1;
    for (int k = 1; k <= below && k <= kDeepLevels; ++k)
      if (parts[std::size_t(k)] != kDeepName) return {};
    if (below <= kDeepLevels) return {DeepDir, below};
    if (below == kDeepLevels + 1 && parts.back() == "needle.txt") return {DeepFile};
    return {};
  }
  return {};
}

std::uint64_t SizeOf(const Node& node) {
  switch (node.kind) {
    case Stalled: return 100;
    case Halting: return kHaltingSize;
    case Slow: return kSlowSize;
    case Huge: return kHugeSize;
    case Liar: return kLiarSize;
    case GraphFile:
    case DeepFile:
    case SmallFile: return 7;
    default: return 0;
  }
}

std::string LinkTarget(const Node& node) {
  if (node.kind == LoopUp) return "..";
  return "../L" + std::to_string(node.index + 1);
}

bool IsFolder(Kind kind) {
  return kind == Root || kind == LoopDir || kind == GraphDir || kind == GraphLevel ||
         kind == DeepDir || kind == DripDir || kind == HungDir || kind == DeniedDir ||
         kind == BrokenDir;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  const Node node = Find(path);
  if (node.kind == Missing) return -ENOENT;
  std::memset(st, 0, sizeof *st);
  // Inode numbers of our own, so that every route to a folder reaches the same one.
  st->st_ino = std::uint64_t(node.kind) * 1000 + std::uint64_t(node.index) * 2 +
               std::uint64_t(node.second) + 1;
  if (IsFolder(node.kind)) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
  } else if (node.kind == LoopUp || node.kind == GraphLink) {
    st->st_mode = S_IFLNK | 0777;
    st->st_nlink = 1;
    st->st_size = off_t(LinkTarget(node).size());
  } else {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = off_t(SizeOf(node));
  }
  return 0;
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const Node node = Find(path);
  if (node.kind != LoopUp && node.kind != GraphLink) return -EINVAL;
  if (size == 0) return -EINVAL;
  const std::string target = LinkTarget(node);
  std::snprintf(buffer, size, "%s", target.c_str());
  return 0;
}

bool Unmounting();

// Blocks until the file system goes away, or for kLongestStall at most.
void Stall() {
  const auto giveUp = std::chrono::steady_clock::now() + kLongestStall;
  while (!Unmounting() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int OpenDir(const char* path, fuse_file_info*) {
  const Node node = Find(path);
  if (node.kind == DeniedDir) return -EACCES;
  return IsFolder(node.kind) ? 0 : node.kind == Missing ? -ENOENT : -ENOTDIR;
}

// drip and broken give their entries one a read, by offset: drip waits before each file's,
// broken fails the read after its file's.
int ReadDirByOffset(const Node& node, void* buffer, fuse_fill_dir_t fill, off_t offset) {
  std::vector<std::string> names = {".", ".."};
  if (node.kind == BrokenDir) names.push_back("f");
  for (int f = 0; node.kind == DripDir && f < kDripFiles; ++f) names.push_back("f" + std::to_string(f));
  if (std::size_t(offset) >= names.size()) return node.kind == BrokenDir ? -EIO : 0;
  if (offset >= 2 && node.kind == DripDir) std::this_thread::sleep_for(kDripDelay);
  fill(buffer, names[std::size_t(offset)].c_str(), nullptr, offset + 1, fuse_fill_dir_flags(0));
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const Node node = Find(path);
  if (!IsFolder(node.kind)) return node.kind == Missing ? -ENOENT : -ENOTDIR;
  if (node.kind == DripDir || node.kind == BrokenDir)
    return ReadDirByOffset(node, buffer, fill, offset);
  if (node.kind == HungDir) {
    Stall();
    return -EIO;
  }
  std::vector<std::string> names = {".", ".."};
  switch (node.kind) {
    case Root:
      for (const char* name : kRootFiles) names.push_back(name);
      names.insert(names.end(), {"loop", "graph", "deep"});
      break;
    case LoopDir: names.push_back("up"); break;
    case GraphDir:
      for (int level = 0; level <= kGraphLevels; ++level) names.push_back("L" + std::to_string(level));
      break;
    case GraphLevel:
      if (node.index == kGraphLevels) names.push_back("f");
      else names.insert(names.end(), {"a", "b"});
      break;
    case DeepDir: names.push_back(node.index == kDeepLevels ? "needle.txt" : kDeepName); break;
    default: break;
  }
  for (const std::string& name : names)
    if (fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0)) != 0) break;
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  const Node node = Find(path);
  if (node.kind == Missing) return -ENOENT;
  if (IsFolder(node.kind)) return -EISDIR;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  fi->direct_io = 1;
  opens[node.kind].fetch_add(1);
  return 0;
}

bool Unmounting() {
  fuse_context* context = fuse_get_context();
  return context && context->fuse && fuse_session_exited(fuse_get_session(context->fuse));
}

// Fills [buffer, buffer + size) with the content from offset on: byte(p) gives the byte at p.
template <typename ByteAt>
int Serve(char* buffer, size_t size, off_t offset, std::uint64_t end, ByteAt byte) {
  const std::uint64_t from = std::uint64_t(offset);
  if (from >= end) return 0;
  const std::size_t count = std::size_t(std::min<std::uint64_t>(size, end - from));
  for (std::size_t k = 0; k < count; ++k) buffer[k] = byte(from + k);
  return int(count);
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  const Node node = Find(path);
  static const char needle[] = "needle\n";
  switch (node.kind) {
    case Endless:
      std::memset(buffer, 'x', size);
      return int(size);
    case Stalled:
      Stall();
      return -EIO;
    case Halting:
      if (offset != 0) {
        Stall();
        return -EIO;
      }
      return Serve(buffer, std::min(size, kHaltingAnswer), offset, kHaltingSize,
                   [](std::uint64_t) { return 'a'; });
    case Slow:
      std::this_thread::sleep_for(kSlowDelay);
      return Serve(buffer, std::min(size, kSlowPiece), offset, kSlowSize, [](std::uint64_t p) {
        return p >= kSlowSize - 6 ? needle[p - (kSlowSize - 6)] : 'a';
      });
    case Huge:
      return Serve(buffer, size, offset, kHugeSize, [](std::uint64_t p) -> char {
        if (p >= kHugeText) return 0;
        if (p >= kHugeText - 7) return needle[p - (kHugeText - 7)];
        return p % 64 == 63 ? '\n' : 'h';
      });
    case Liar:
      return Serve(buffer, size, offset, kLiarServed, [](std::uint64_t p) { return needle[p % 6]; });
    case GraphFile:
    case DeepFile:
    case SmallFile:
      return Serve(buffer, size, offset, 7, [](std::uint64_t p) { return needle[p]; });
    default:
      return -EISDIR;
  }
}

int GetXattr(const char* path, const char* name, char* value, size_t size) {
  const Node node = Find(path);
  if (node.kind == Missing) return -ENOENT;
  if (std::strcmp(name, "user.opens") != 0) return -ENODATA;
  const std::string text = std::to_string(opens[node.kind].load());
  if (size == 0) return int(text.size());
  if (size < text.size()) return -ERANGE;
  std::memcpy(value, text.data(), text.size());
  return int(text.size());
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  config->kernel_cache = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A test that dies leaves no mount behind: the parent's end ends the file system, which
  // unmounts on its way out.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.opendir = OpenDir;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.getxattr = GetXattr;
  fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  for (int k = 0; k < argc; ++k)
    if (fuse_opt_add_arg(&args, argv[k]) != 0) return 1;
  if (fuse_opt_add_arg(&args, "-oro") != 0) return 1;
  const int status = fuse_main(args.argc, args.argv, &operations, nullptr);
  fuse_opt_free_args(&args);
  return status;
}
