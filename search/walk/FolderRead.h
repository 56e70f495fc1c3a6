#pragma once
// Reads one folder for a walk: opened from its parent's handle (links followed), so paths of any
// length are walked, and its entries read with their types.
#include <sys/types.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DirectoryReader.h"
#include "platform/LocalDisk.h"

// How every folder of a walk is opened.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

using FolderId = std::pair<dev_t, ino_t>;

// An open folder, closed when the last one holding it lets go.
class FolderHandle {
 public:
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// What a run may know of an entry the folder tells is a regular file itself (no link, no look).
char KindOfRegularFile(FileSystemKind fileSystem);

struct FolderRead {
  bool ok = false;  // opened and read, whole or up to a failed read (error)
  int error = 0;    // errno of the open or of the read that failed, or 0
  // Kept open only while subfolders are to be opened from it: a walk ahead holds few handles.
  std::shared_ptr<const FolderHandle> folder;
  FolderId id{};
  std::vector<DirectoryReader::Entry> entries;
  bool subfoldersAsked = false;  // its subfolders are being read ahead already
  // What its regular files are: KindOfRegularFile.
  FileSystemKind fileSystem = FileSystemKind::Other;
};

// Opens name in the folder parentFd (links followed) and reads its entries.
FolderRead ReadFolder(int parentFd, const std::string& name);
// Reads the entries of a folder already open; takes fd.
FolderRead ReadOpenFolder(int fd);
