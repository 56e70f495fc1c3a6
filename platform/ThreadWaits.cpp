#include "platform/ThreadWaits.h"

#include <sys/resource.h>

std::int64_t WaitsOfThisThread() {
  struct rusage usage;
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return usage.ru_nvcsw;
}
