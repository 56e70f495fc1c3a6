#pragma once
// An ordered list of path texts, appended at its end, duplicates allowed, cleared as a whole.
// The paths live in one byte store with an end offset each, so a million paths cost little more
// than their bytes. All members may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class FileList {
 public:
  void Append(std::string_view path);
  void Append(const std::vector<std::string>& paths);
  // Appends folder + name for each name, in order.
  void AppendInFolder(std::string_view folder, const std::vector<std::string_view>& names);
  void Clear();

  std::size_t Count() const;
  // The item at index i; false when the list holds no item i.
  bool At(std::size_t i, std::string& path) const;
  std::string At(std::size_t i) const;  // "" when there is no item i
  // Items from index first on, up to max of them.
  std::vector<std::string> Slice(std::size_t first, std::size_t max) const;

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
  std::vector<std::size_t> ends_;
};
