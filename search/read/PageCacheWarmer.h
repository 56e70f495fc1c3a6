#pragma once
// On a cold disk a run is bound by the disk's latency, not by its cores: threads open the files
// ahead of the worker and ask the kernel to bring their first piece into the page cache, without
// reading it, so that the disk has many reads in flight while the run itself stays as it is.
// They start once the worker meets cold files (kColdEnough of about kColdWindow in a row), go
// at most kReach files ahead of it, and rest while the files they meet are in the cache already
// (fewer than kColdEnough of kRestWindow missing) until the worker meets cold files again: a
// warm tree with a cold patch pays for them only through the patch. A warm run starts none.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StopToken;

class PageCacheWarmer {
 public:
  static constexpr unsigned kThreads = 8;
  static constexpr std::size_t kColdWindow = 16;
  static constexpr std::uint64_t kColdEnough = 4;
  static constexpr std::size_t kReach = 256;
  static constexpr std::size_t kRestWindow = 64;

  // The threads end once stop is "now" (the end of the run).
  explicit PageCacheWarmer(std::shared_ptr<const StopToken> stop);
  // Lets the threads go without waiting: each keeps the state it uses and ends on its own.
  ~PageCacheWarmer();
  PageCacheWarmer(const PageCacheWarmer&) = delete;
  PageCacheWarmer& operator=(const PageCacheWarmer&) = delete;

  // The worker has reached index i of the list, having met coldFiles files outside the page
  // cache so far in the run: starts the threads, or wakes them, once enough were cold.
  void WorkerAt(std::size_t i, std::uint64_t coldFiles);
  // Whether the threads run (they then want the paths ahead, through Ahead).
  bool Warming() const;
  // The list's paths from index first on, as the run has read them ahead.
  void Ahead(std::size_t first, const std::vector<std::string>& paths);
  // The list has changed from index i on: the paths given so far are void.
  void Forget(std::size_t i);

  // Files the threads have opened so far.
  std::uint64_t WarmedFiles() const;

 private:
  struct State;
  static void Warm(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  // The worker's own: the index at which it counts the cold files again, and the count then.
  std::size_t lookAt_ = 0;
  std::uint64_t coldBefore_ = 0;
};
