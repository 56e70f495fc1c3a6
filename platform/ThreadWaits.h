#pragma once
// How often the calling thread has waited so far: its voluntary context switches, each a wait
// for something outside the processor, mostly the disk. A walk that sees its count climb reads
// ahead on threads.
#include <atomic>
#include <chrono>
#include <cstdint>

std::int64_t WaitsOfThisThread();

// Waits up to `wait` for flag to be set by a thread that may be stuck for good (in a read that
// never ends, or inside an engine that cannot be interrupted): true once it is.
bool AwaitFlag(const std::atomic<bool>& flag, std::chrono::milliseconds wait);
