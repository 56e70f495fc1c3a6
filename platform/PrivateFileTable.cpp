#include "platform/PrivateFileTable.h"

#include <sched.h>
#include <unistd.h>

#include "platform/ThreadSanitizer.h"

void UsePrivateFileTable() {
  // The thread sanitizer keeps one record per handle number for the whole process: on tables of
  // their own, two threads' handles of the same number would look to it like one shared handle.
#if !defined(FINDTEXT_THREAD_SANITIZER)
  // The new table starts as a copy of the shared one. Its copies of the process's handles are
  // let go at once: a pipe or a connection that another thread closes must end then, not when
  // this thread does.
  if (unshare(CLONE_FILES) == 0) close_range(3, ~0U, 0);
#endif
}
