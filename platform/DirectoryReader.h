#pragma once
// Reads the entries of one folder, names as the file system's bytes, in the order it returns them.
#include <sys/types.h>

#include <cstddef>
#include <string>

class DirectoryReader {
 public:
  enum class Kind { File, Directory, Other, Missing };
  struct Entry {
    std::string name;
    Kind kind;  // links followed: a link to a folder is a Directory, a broken link Missing
    bool link = false;  // the entry is a symbolic link (as the folder tells it)
    // A regular file itself, no link: as the folder tells it, or a look at the entry where it
    // tells no type.
    bool regular = false;
  };

  // Reads the folder open as folderFd from its start; the handle stays the caller's and is read
  // straight, without a second handle or a stream of the C library.
  explicit DirectoryReader(int folderFd);
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // Next entry, "." and ".." included; false at the end or on a read error.
  bool Next(Entry& entry);
  // The errno of the read that ended the entries early, or 0.
  int Error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  std::size_t at_ = 0, end_ = 0;  // the entries of the last read not yet taken
  alignas(8) char buffer_[32768];
};
