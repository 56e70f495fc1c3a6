#pragma once
// Reads the entries of one folder, names as the file system's bytes, in the order it returns them.
#include <dirent.h>
#include <sys/types.h>

#include <string>


class DirectoryReader {
 public:
  enum class Kind { File, Directory, Other, Missing };
  struct Entry {
    std::string name;
    Kind kind;  // links followed: a link to a folder is a Directory, a broken link Missing
    bool link = false;  // the entry is a symbolic link (as the folder tells it)
  };

  explicit DirectoryReader(const std::string& folder);  // Ok() tells whether it could be opened
  // Reads the folder open as folderFd, which stays the caller's.
  explicit DirectoryReader(int folderFd);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  bool Ok() const { return dir_ != nullptr; }
  // The device and inode of the folder itself; false when it cannot be told.
  bool Identity(dev_t& device, ino_t& inode) const;
  // Next entry, "." and ".." included; false at the end or on a read error.
  bool Next(Entry& entry);

 private:
  DIR* dir_;
};
