#include "search/FileList.h"

FileList::Growing::Growing(FileList& list) : list_(list) {
  std::lock_guard<std::mutex> lock(list_.mutex_);
  ++list_.growing_;
}

FileList::Growing::~Growing() {
  {
    std::lock_guard<std::mutex> lock(list_.mutex_);
    --list_.growing_;
  }
  list_.changed_.notify_all();
}

void FileList::Append(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  bytes_.append(path);
  ends_.push_back(bytes_.size());
  if (growing_ > 0) changed_.notify_all();
}

void FileList::AppendInFolder(std::string_view folder,
                              const std::vector<std::string_view>& names) {
  AppendInFolderSince(Clears(), folder, names);
}

std::uint64_t FileList::Clears() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clears_;
}

bool FileList::AppendInFolderSince(std::uint64_t clears, std::string_view folder,
                                   const std::vector<std::string_view>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (clears != clears_) return false;
  for (std::string_view name : names) {
    bytes_.append(folder);
    bytes_.append(name);
    ends_.push_back(bytes_.size());
  }
  if (growing_ > 0 && !names.empty()) changed_.notify_all();
  return true;
}

void FileList::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string().swap(bytes_);
  std::vector<std::size_t>().swap(ends_);
  ++clears_;
  changed_.notify_all();
}

std::size_t FileList::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ends_.size();
}

bool FileList::At(std::size_t i, std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i >= ends_.size()) return false;
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  path.assign(bytes_, begin, ends_[i] - begin);
  return true;
}

std::vector<std::string> FileList::Slice(std::size_t first, std::size_t max) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (std::size_t i = first; i < ends_.size() && out.size() < max; ++i) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    out.emplace_back(bytes_, begin, ends_[i] - begin);
  }
  return out;
}

FileSource::Awaited FileList::AwaitItem(std::size_t i, std::chrono::milliseconds wait) const {
  std::unique_lock<std::mutex> lock(mutex_);
  if (i >= ends_.size() && growing_ > 0) {
    changed_.wait_for(lock, wait, [&] { return i < ends_.size() || growing_ == 0; });
    if (i >= ends_.size() && growing_ > 0) return Awaited::NotYet;
  }
  return i < ends_.size() ? Awaited::Here : Awaited::Never;
}
