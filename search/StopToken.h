#pragma once
// The one way a run is told to stop, seen by the worker, its helpers and the file being read.
// "After this file" is the stop command: the run ends before its next file. "Now" is for an
// owner that goes away, and for the end of a run: whatever is being read is dropped between
// two pieces.
#include <atomic>

class StopToken {
 public:
  enum class Level { Running, AfterFile, Now };

  // Raises the level; a stop is never taken back.
  void Request(Level level) {
    Level current = level_.load(std::memory_order_relaxed);
    while (current < level &&
           !level_.compare_exchange_weak(current, level, std::memory_order_relaxed)) {
    }
  }
  bool AfterFile() const { return level_.load(std::memory_order_relaxed) >= Level::AfterFile; }
  bool Now() const { return level_.load(std::memory_order_relaxed) == Level::Now; }

 private:
  std::atomic<Level> level_{Level::Running};
};
