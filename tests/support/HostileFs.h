#pragma once
// Mounts the hostile file system (tests/hostilefs) in a scratch folder of its own for one test,
// and takes it away again. Where FUSE cannot be had (no /dev/fuse, no right to mount, libfuse3
// missing at build time) Live() is false and WhyNot() says why: tests skip with that reason.
// The file system ends with the thread that mounted it, so mount on the test's own thread.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class HostileFs {
 public:
  HostileFs() {
#ifndef FINDTEXT_HOSTILEFS
    why_ = "the hostile file system was not built (libfuse3 not found)";
#else
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no usable /dev/fuse";
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/findtext-hostile-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      why_ = "no scratch folder";
      return;
    }
    scratch_ = pattern;
    root_ = scratch_ + "/mnt";
    log_ = scratch_ + "/hostilefs.log";
    mkdir(root_.c_str(), 0755);
    pid_ = Spawn({FINDTEXT_HOSTILEFS, "-f", root_}, log_);
    if (pid_ <= 0) {
      why_ = "cannot start " FINDTEXT_HOSTILEFS;
      return;
    }
    // Live once the folder is a FUSE mount serving our files.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
      struct statfs fs;
      struct stat st;
      if (statfs(root_.c_str(), &fs) == 0 && fs.f_type == kFuseMagic &&
          stat(Path("liar").c_str(), &st) == 0 && st.st_size == 10) {
        live_ = true;
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "the mount failed: " + Log();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why_ = "the mount did not come up within 10 s: " + Log();
#endif
  }

  ~HostileFs() {
    if (!root_.empty()) Unmount();
    Reap(std::chrono::seconds(2));
    if (!root_.empty()) rmdir(root_.c_str());
    if (!log_.empty()) unlink(log_.c_str());
    if (!scratch_.empty()) rmdir(scratch_.c_str());
  }
  HostileFs(const HostileFs&) = delete;
  HostileFs& operator=(const HostileFs&) = delete;

  bool Live() const { return live_; }
  const std::string& WhyNot() const { return why_; }
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // How often the file has been opened so far: a reader has got to it once this is above 0.
  int Opens(const std::string& relative) const {
    char value[32];
    const ssize_t size = getxattr(Path(relative).c_str(), "user.opens", value, sizeof value - 1);
    if (size <= 0) return -1;
    value[size] = 0;
    return std::atoi(value);
  }

  // Takes the file system away at once: every access, the blocked reads included, fails from
  // now on. What a test does when a run will not end by itself.
  void Break() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(std::chrono::seconds(5));
    }
  }

 private:
  static constexpr long kFuseMagic = 0x65735546;

  static pid_t Spawn(const std::vector<std::string>& command, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  void Unmount() {
    struct statfs fs;
    if (statfs(root_.c_str(), &fs) == 0 && fs.f_type != kFuseMagic) return;  // not mounted
    if (umount2(root_.c_str(), MNT_DETACH) == 0) return;
    // Without the right to unmount, the way the user mounted it.
    const pid_t helper = Spawn({"fusermount3", "-u", "-z", root_}, "");
    int status;
    if (helper > 0) waitpid(helper, &status, 0);
  }

  // Ends the file system's process: asked first, then killed if it has not gone within grace.
  void Reap(std::chrono::seconds grace) {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + grace;
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > giveUp) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string scratch_, root_, log_, why_;
  pid_t pid_ = -1;
  bool live_ = false;
};
