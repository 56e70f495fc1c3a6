#include "search/FileList.h"

#include <algorithm>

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

void FileList::Append(std::string_view path) {
  std::lock_guard<SpinLock> lock(mutex_);
  bytes_.append(path);
  ends_.push_back(bytes_.size());
  if (growing_ > 0 && ends_.size() >= awaited_) changed_.notify_all();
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
                                   const std::vector<char>* plain) {
  std::lock_guard<SpinLock> lock(mutex_);
  if (clears != clears_) return false;
  for (std::size_t k = 0; k < names.size(); ++k) {
    bytes_.append(folder);
    bytes_.append(names[k]);
    ends_.push_back(bytes_.size() | (plain && (*plain)[k] ? kPlain : 0));
  }
  if (growing_ > 0 && !names.empty() && ends_.size() >= awaited_) changed_.notify_all();
  return true;
}

void FileList::Clear() {
  std::lock_guard<SpinLock> lock(mutex_);
  std::string().swap(bytes_);
  std::vector<std::size_t>().swap(ends_);
  ++clears_;
  changed_.notify_all();
}

std::size_t FileList::Count() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return ends_.size();
}

bool FileList::At(std::size_t i, std::string& path) const {
  std::lock_guard<SpinLock> lock(mutex_);
  if (i >= ends_.size()) return false;
  path.assign(bytes_, Begin(i), End(i) - Begin(i));
  return true;
}

void FileList::Ahead(std::size_t first, std::size_t max, std::vector<ListedFile>& out) const {
  out.clear();
  std::lock_guard<SpinLock> lock(mutex_);
  for (std::size_t i = first; i < ends_.size() && out.size() < max; ++i)
    out.push_back({bytes_.substr(Begin(i), End(i) - Begin(i)), (ends_[i] & kPlain) != 0});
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
  if (i >= ends_.size() && growing_ > 0) {
    // Woken for a batch of items, not for each folder a walk lists: the run then searches the
    // walk's files in batches too. Within `wait` item i alone will do.
    const std::size_t wanted = i + kAwaitedBatch;
    awaited_ = std::min(awaited_, wanted);
    changed_.wait_for(lock, wait, [&] { return ends_.size() >= wanted || growing_ == 0; });
    awaited_ = SIZE_MAX;
    if (i >= ends_.size() && growing_ > 0) return Awaited::NotYet;
  }
  return i < ends_.size() ? Awaited::Here : Awaited::Never;
}
