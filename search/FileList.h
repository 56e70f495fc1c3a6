#pragma once
// An ordered list of path texts, appended at its end, duplicates allowed, cleared as a whole.
// The paths live in blocks of bytes with an end offset each, so a million paths cost little more
// than their bytes, and the list grows without copying what it holds (a walk appends while a
// run reads, under the same short lock). All members may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LargePageBuffer.h"
#include "platform/SpinLock.h"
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
  // kinds, when given, tells for each name what the walk saw of it (FileKind).
  bool AppendInFolderSince(std::uint64_t clears, std::string_view folder,
                           const std::vector<std::string_view>& names,
                           const std::vector<char>* kinds = nullptr);

  std::size_t Count() const override;
  bool At(std::size_t i, std::string& path) const override;
  void Ahead(std::size_t first, std::size_t max, std::vector<ListedFile>& out) const override;
  // The paths alone.
  std::vector<std::string> Slice(std::size_t first, std::size_t max) const;
  Awaited AwaitItem(std::size_t i, std::chrono::milliseconds wait) const override;

 private:
  // Taken for every file a run reads and every folder a walk lists, by threads that run at once:
  // short enough that spinning costs less than sleeping in the kernel.
  mutable SpinLock mutex_;
  mutable std::condition_variable_any changed_;  // enough items added, cleared, or a walk ended
  mutable std::size_t awaited_ = SIZE_MAX;       // the count of items a waiter waits for
  static constexpr std::size_t kAwaitedBatch = 32;
  // Item i is bytes [End(i - 1), End(i)) of the store; the top bits of its end are its kind.
  // The store is a row of blocks: block b holds its bytes from starts_[b] on, and no item
  // straddles two blocks. The ends are kept in chunks of their own. Neither moves once written:
  // growing the list copies nothing under the lock. The first block and the first chunk are
  // small, so a short list costs little; the rest lie on large pages, so a long list faults once
  // every 2 MiB as it fills.
  static constexpr std::size_t kPlain = ~(~std::size_t(0) >> 1);
  static constexpr std::size_t kNetworked = kPlain >> 1;
  static constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
  static constexpr std::size_t kBlock = std::size_t(2) << 20;
  static constexpr std::size_t kFirstEnds = kFirstBlock / sizeof(std::size_t);
  static constexpr std::size_t kEndsPerChunk = kBlock / sizeof(std::size_t);
  std::size_t* EndSlot(std::size_t i) const {
    if (i < kFirstEnds) return firstEnds_.get() + i;
    i -= kFirstEnds;
    return reinterpret_cast<std::size_t*>(endChunks_[i / kEndsPerChunk].get()) + i % kEndsPerChunk;
  }
  std::size_t RawEnd(std::size_t i) const { return *EndSlot(i); }
  std::size_t End(std::size_t i) const { return RawEnd(i) & ~(kPlain | kNetworked); }
  std::size_t Begin(std::size_t i) const { return i == 0 ? 0 : End(i - 1); }
  std::string_view Item(std::size_t i) const;
  // Room for one more end, and for size bytes in the last block.
  void MakeRoom(std::size_t size);
  void Store(std::string_view folder, std::string_view name, char kind);
  std::vector<char*> blocks_;
  std::unique_ptr<char[]> firstBlock_;
  std::vector<LargePageBuffer> largeBlocks_;
  std::vector<std::size_t> starts_;
  std::size_t stored_ = 0;  // bytes in the store, up to the end of the last item
  std::size_t room_ = 0;    // bytes left in the last block
  std::unique_ptr<std::size_t[]> firstEnds_;
  std::vector<LargePageBuffer> endChunks_;
  std::size_t count_ = 0;
  int growing_ = 0;  // walks adding to the list now
  std::uint64_t clears_ = 0;
};
