#pragma once
// A folder made for one test and removed after it, with helpers to fill it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// A mkdtemp/mkstemp pattern for a scratch name in $TMPDIR, or in /tmp when it is not set.
inline std::string ScratchPattern(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/" + name + "-XXXXXX";
}

class TempTree {
 public:
  TempTree() {
    std::string pattern = ScratchPattern("findtext-test");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  // Without a shell, so that no $TMPDIR can change what runs; folders a test made unreadable are
  // opened up first.
  ~TempTree() { RemoveAll(root_); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file (making its folders), returns its full path.
  std::string File(const std::string& relative, const std::string& content) const {
    MakeParents(relative);
    const std::string path = Path(relative);
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), std::streamsize(content.size()));
    return path;
  }
  // A ladder of link graphs: folder/L0 ... folder/L<levels>, each level holding two links, a and
  // b, to the next; the last holds a file f with content. 2^levels routes, one real file.
  void LinkLadder(const std::string& folder, int levels, const std::string& content) const {
    File(folder + "/L" + std::to_string(levels) + "/f", content);
    for (int i = levels - 1; i >= 0; --i) {
      const std::string next = "../L" + std::to_string(i + 1);
      Link(folder + "/L" + std::to_string(i) + "/a", next);
      Link(folder + "/L" + std::to_string(i) + "/b", next);
    }
  }
  // A chain of `levels` folders named "d", one inside the other, made through handles so that it
  // may go deeper than a path can name, with a file "f" holding content in every `every`-th
  // folder. The files' paths, from the top down.
  std::vector<std::string> Chain(const std::string& relative, int levels, int every,
                                 const std::string& content) const {
    std::string path = Folder(relative);
    std::vector<std::string> files;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= levels && fd >= 0; ++level) {
      mkdirat(fd, "d", 0755);
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
      path += "/d";
      if (level % every != 0) continue;
      const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (file < 0 || write(file, content.data(), content.size()) != ssize_t(content.size()))
        throw std::runtime_error("cannot write a file of the chain");
      close(file);
      files.push_back(path + "/f");
    }
    if (fd < 0) throw std::runtime_error("cannot make the chain");
    close(fd);
    return files;
  }
  std::string Folder(const std::string& relative) const {
    MakeParents(relative + "/x");
    return Path(relative);
  }
  std::string Link(const std::string& relative, const std::string& target) const {
    MakeParents(relative);
    const std::string path = Path(relative);
    if (symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("symlink failed");
    return path;
  }

 private:
  void MakeParents(const std::string& relative) const {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1))
      mkdir(Path(relative.substr(0, slash)).c_str(), 0755);
  }

  // One folder open at a time, going back up through "..": a chain of any depth goes in time
  // linear in its size. What cannot be removed (a mount inside) is left, not retried.
  static void RemoveAll(const std::string& root) {
    chmod(root.c_str(), 0700);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> names;             // the way down from root
    std::vector<std::vector<std::string>> kept;  // at each level, entries that would not go
    kept.emplace_back();
    while (fd >= 0) {
      std::string entry;
      bool folder = false;
      if (DIR* dir = fdopendir(dup(fd))) {
        rewinddir(dir);
        while (const dirent* e = readdir(dir)) {
          const std::string name = e->d_name;
          if (name == "." || name == ".." ||
              std::find(kept.back().begin(), kept.back().end(), name) != kept.back().end())
            continue;
          struct stat st;
          folder = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
          entry = name;
          break;
        }
        closedir(dir);
      }
      if (entry.empty()) {  // this folder is empty: up, and remove it
        if (names.empty()) break;
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = parent;
        kept.pop_back();
        if (fd >= 0 && unlinkat(fd, names.back().c_str(), AT_REMOVEDIR) != 0)
          kept.back().push_back(names.back());
        names.pop_back();
      } else if (folder) {
        fchmodat(fd, entry.c_str(), 0700, 0);
        const int child = openat(fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          kept.back().push_back(entry);
          continue;
        }
        close(fd);
        fd = child;
        names.push_back(entry);
        kept.emplace_back();
      } else if (unlinkat(fd, entry.c_str(), 0) != 0) {
        kept.back().push_back(entry);
      }
    }
    if (fd >= 0) close(fd);
    rmdir(root.c_str());
  }

  std::string root_;
};
