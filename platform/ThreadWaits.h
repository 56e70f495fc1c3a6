#pragma once
// How often the calling thread has waited so far: its voluntary context switches, each a wait
// for something outside the processor, mostly the disk. A walk that sees its count climb reads
// ahead on threads.
#include <cstdint>

std::int64_t WaitsOfThisThread();
