#pragma once
// An ordered list of path texts, appended at its end, duplicates allowed, cleared as a whole.
// The paths live in one byte store with an end offset each, so a million paths cost little more
// than their bytes. All members may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "search/FileSource.h"

class FileList final : public FileSource {
 public:
  // Held while a drop is walked into the list: a run that reaches the end of the list meanwhile
  // waits for the walk's files instead of ending before them.
  class Growing {
   public:
    explicit Growing(FileList& list);
    ~Growing();
    Growing(const Growing&) = delete;
    Growing& operator=(const Growing&) = delete;

   private:
    FileList& list_;
  };

  void Append(std::string_view path);
  // Appends folder + name for each name, in order.
  void AppendInFolder(std::string_view folder, const std::vector<std::string_view>& names);
  void Clear();

  // How often the list has been cleared so far. A drop counts the clears when it begins and
  // appends only while there has been none since: a clear during a drop's walk takes with it
  // everything the walk lists, before the clear and after it.
  std::uint64_t Clears() const;
  // As AppendInFolder, unless the list has been cleared since it counted `clears`: false then.
  bool AppendInFolderSince(std::uint64_t clears, std::string_view folder,
                           const std::vector<std::string_view>& names);

  std::size_t Count() const override;
  bool At(std::size_t i, std::string& path) const override;
  std::vector<std::string> Slice(std::size_t first, std::size_t max) const override;
  Awaited AwaitItem(std::size_t i, std::chrono::milliseconds wait) const override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // items added, cleared, or a walk ended
  std::string bytes_;
  std::vector<std::size_t> ends_;
  int growing_ = 0;  // walks adding to the list now
  std::uint64_t clears_ = 0;
};
