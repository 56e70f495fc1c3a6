#pragma once
// The files a run searches: a list read by index, which may grow or be cleared while the run goes
// on. FileList is the one the window, findtext-bench and the tests hand to a run.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// An item of the list as the run reads it ahead.
struct ListedFile {
  std::string path;
  // The walk saw a regular file itself, not a link, on a file system of local disks: it may be
  // opened without a look at it first (FileOpener::OpenPlain). False for a dropped file, a link
  // and anything on the kernel's or user-space file systems.
  bool plain = false;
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
