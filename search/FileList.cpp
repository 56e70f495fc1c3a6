#include "search/FileList.h"

#include <algorithm>
#include <cstring>

FileList::Growing::Growing(FileList& list) : list_(list) {
  std::lock_guard<SpinLock> lock(list_.mutex_);
  ++list_.growing_;
}

FileList::Growing::~Growing() {
  {
    std::lock_guard<SpinLock> lock(list_.mutex_);
    --list_.growing_;
  }
  list_.changed_.notify_all();
}

void FileList::MakeRoom(std::size_t size) {
  if (!firstEnds_) firstEnds_.reset(new std::size_t[kFirstEnds]);
  if (count_ == kFirstEnds + endChunks_.size() * kEndsPerChunk) {  // every end slot taken
    endChunks_.reserve(endChunks_.size() + 1);
    endChunks_.emplace_back(kBlock);
  }
  if (size <= room_) return;
  // A fresh block: nothing already stored moves, and a path longer than a block has its own.
  blocks_.reserve(blocks_.size() + 1);
  starts_.reserve(starts_.size() + 1);
  if (blocks_.empty() && size <= kFirstBlock) {
    firstBlock_.reset(new char[kFirstBlock]);  // not zeroed: pages are touched as filled
    blocks_.push_back(firstBlock_.get());
    room_ = kFirstBlock;
  } else {
    const std::size_t capacity = std::max(size, kBlock);
    largeBlocks_.reserve(largeBlocks_.size() + 1);
    largeBlocks_.emplace_back(capacity);
    blocks_.push_back(largeBlocks_.back().get());
    room_ = capacity;
  }
  starts_.push_back(stored_);
}

void FileList::Store(std::string_view folder, std::string_view name, char kind) {
  const std::size_t size = folder.size() + name.size();
  MakeRoom(size);  // first, so that a failed allocation leaves the list as it was
  if (size > 0) {
    char* at = blocks_.back() + (stored_ - starts_.back());
    // An empty view may have no data at all, which memcpy must not be given.
    if (!folder.empty()) std::memcpy(at, folder.data(), folder.size());
    if (!name.empty()) std::memcpy(at + folder.size(), name.data(), name.size());
    stored_ += size;
    room_ -= size;
  }
  *EndSlot(count_) =
      stored_ | (kind == kPlainFile ? kPlain : kind == kNetworkedFile ? kNetworked : 0);
  ++count_;
}

std::string_view FileList::Item(std::size_t i) const {
  const std::size_t begin = Begin(i), size = End(i) - begin;
  if (size == 0) return {};
  // The last block that begins at or before the item holds it whole.
  const std::size_t b =
      std::size_t(std::upper_bound(starts_.begin(), starts_.end(), begin) - starts_.begin()) - 1;
  return {blocks_[b] + (begin - starts_[b]), size};
}

void FileList::Append(std::string_view path) {
  std::lock_guard<SpinLock> lock(mutex_);
  Store(path, {}, kOtherFile);
  if (growing_ > 0 && count_ >= awaited_) changed_.notify_all();
}

void FileList::AppendInFolder(std::string_view folder,
                              const std::vector<std::string_view>& names) {
  AppendInFolderSince(Clears(), folder, names);
}

std::uint64_t FileList::Clears() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return clears_;
}

bool FileList::AppendInFolderSince(std::uint64_t clears, std::string_view folder,
                                   const std::vector<std::string_view>& names,
                                   const std::vector<char>* kinds) {
  std::lock_guard<SpinLock> lock(mutex_);
  if (clears != clears_) return false;
  for (std::size_t k = 0; k < names.size(); ++k)
    Store(folder, names[k], kinds ? (*kinds)[k] : char(kOtherFile));
  if (growing_ > 0 && !names.empty() && count_ >= awaited_) changed_.notify_all();
  return true;
}

void FileList::Clear() {
  std::lock_guard<SpinLock> lock(mutex_);
  decltype(blocks_)().swap(blocks_);
  firstBlock_.reset();
  decltype(largeBlocks_)().swap(largeBlocks_);
  std::vector<std::size_t>().swap(starts_);
  firstEnds_.reset();
  decltype(endChunks_)().swap(endChunks_);
  stored_ = room_ = count_ = 0;
  ++clears_;
  changed_.notify_all();
}

std::size_t FileList::Count() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return count_;
}

bool FileList::At(std::size_t i, std::string& path) const {
  std::lock_guard<SpinLock> lock(mutex_);
  if (i >= count_) return false;
  path.assign(Item(i));
  return true;
}

void FileList::Ahead(std::size_t first, std::size_t max, std::vector<ListedFile>& out) const {
  // Into the paths out holds already, whose room a batch read again reuses.
  std::size_t n = 0;
  {
    std::lock_guard<SpinLock> lock(mutex_);
    for (std::size_t i = first; i < count_ && n < max; ++i, ++n) {
      if (n == out.size()) out.emplace_back();
      out[n].path.assign(Item(i));
      out[n].plain = (RawEnd(i) & kPlain) != 0;
      out[n].networked = (RawEnd(i) & kNetworked) != 0;
    }
  }
  out.resize(n);
}

std::vector<std::string> FileList::Slice(std::size_t first, std::size_t max) const {
  std::vector<ListedFile> files;
  Ahead(first, max, files);
  std::vector<std::string> paths;
  for (ListedFile& file : files) paths.push_back(std::move(file.path));
  return paths;
}

FileSource::Awaited FileList::AwaitItem(std::size_t i, std::chrono::milliseconds wait) const {
  std::unique_lock<SpinLock> lock(mutex_);
  if (i >= count_ && growing_ > 0) {
    // Woken for a batch of items, not for each folder a walk lists: the run then searches the
    // walk's files in batches too. Within `wait` item i alone will do.
    const std::size_t wanted = i + kAwaitedBatch;
    awaited_ = std::min(awaited_, wanted);
    changed_.wait_for(lock, wait, [&] { return count_ >= wanted || growing_ == 0; });
    awaited_ = SIZE_MAX;
    if (i >= count_ && growing_ > 0) return Awaited::NotYet;
  }
  return i < count_ ? Awaited::Here : Awaited::Never;
}
