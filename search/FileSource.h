#pragma once
// The files a run searches: a list read by index, which may grow or be cleared while the run goes
// on. FileList is the one the window, findtext-bench and the tests hand to a run.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// What the walk saw of a file: a regular file itself (not a link) on a file system of local
// disks (Plain), or on a network or user-space one (Networked); Other for a dropped file, a link,
// anything else, and anything on the kernel's file systems. Stored one a byte (FileList,
// WalkOutput::Files).
enum FileKind : char { kOtherFile = 0, kPlainFile = 1, kNetworkedFile = 2 };

// An item of the list as the run reads it ahead.
struct ListedFile {
  std::string path;
  // Plain: it may be opened without a look at it first (FileOpener::OpenPlain).
  bool plain = false;
  // Networked: it ends, but every open and read waits for an answer from afar, so a run keeps
  // many of them in flight (ReadAhead). Opened the careful way.
  bool networked = false;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  virtual std::size_t Count() const = 0;
  // The item at index i; false when the list holds no item i.
  virtual bool At(std::size_t i, std::string& path) const = 0;
  // Items from index first on, up to max of them, as the list holds them now (out is replaced):
  // the files the run reaches later, which its threads search ahead of it.
  virtual void Ahead(std::size_t first, std::size_t max, std::vector<ListedFile>& out) const = 0;

  enum class Awaited { Here, NotYet, Never };
  // Whether the list holds item i: Here; or, while a drop is still being walked into the list,
  // waits up to `wait` for it and answers NotYet if it has not come; Never when it holds no item
  // i and nothing is being added.
  virtual Awaited AwaitItem(std::size_t i, std::chrono::milliseconds wait) const = 0;
};
