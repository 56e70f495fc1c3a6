#pragma once
// What the calling thread has read from the disk itself so far, in blocks of 512 bytes: what it
// waited for the disk for, and nothing it waited for another thread for. A walk that sees it
// climb reads ahead on threads.
#include <atomic>
#include <chrono>
#include <cstdint>

std::int64_t BlocksReadByThisThread();

// Waits up to `wait` for flag to be set by a thread that may be stuck for good (in a read that
// never ends, or inside an engine that cannot be interrupted): true once it is.
bool AwaitFlag(const std::atomic<bool>& flag, std::chrono::milliseconds wait);
