#pragma once
// Where a run reports, from its worker's thread and in run order: results, skipped files, the
// error that ended it, its progress, and its end. The window shows them (its end clears the
// window's run flag); findtext-bench prints them; tests record them.
#include <string>

class RunSink {
 public:
  virtual ~RunSink() = default;
  virtual void SetMaximum(long long value) = 0;
  virtual void SetPosition(long long value) = 0;
  virtual void AppendResult(const std::string& path) = 0;
  // Why a listed file was not searched: it could not be opened or read, or it was read but the
  // matcher gave up on it (the expression engine's bound, memory, a file too large to hold), or
  // a read of it had not answered when the run was stopped, and was let go (a hung share).
  enum class Skip { Unreadable, Undecided, Abandoned };
  // A listed file that could not be searched; the run goes on without it. reason is UTF-8.
  virtual void FileSkipped(const std::string& path, const std::string& reason, Skip why) = 0;
  // The error that ended the run before its files were searched (a pattern the engine rejects),
  // as UTF-8 text.
  virtual void RunFailed(const std::string& message) = 0;
  // The run has ended: the last call of a run that was not abandoned.
  virtual void RunEnded() = 0;
};
