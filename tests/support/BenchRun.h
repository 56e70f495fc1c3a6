#pragma once
// Runs findtext-bench as a user would, through a shell, killed after 60 s: a run or a walk that
// never ends fails instead of hanging the suite. The shell's prefix may set limits first
// ("ulimit -n 16;").
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempTree.h"

struct BenchRun {
  int status;
  std::string out;                 // the results, one path a line
  std::string err;                 // figures, skipped files and folders
  std::vector<std::string> found;  // out's lines

  // The figure printed as "name: value" on stderr, or "".
  std::string Figure(const std::string& name) const {
    const std::size_t at = err.find(name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t from = at + name.size() + 2;
    return err.substr(from, err.find('\n', from) - from);
  }
};

inline std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline BenchRun RunBench(const std::vector<std::string>& args, const TempTree& tree,
                         const std::string& prefix = "") {
  const std::string errPath = tree.Path("stderr.txt");
  std::string command = prefix + " exec timeout -s KILL 60 " + ShellQuoted(FINDTEXT_BENCH);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " 2>" + ShellQuoted(errPath);
  BenchRun run;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, got);
  run.status = WEXITSTATUS(pclose(pipe));
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) run.found.push_back(line);
  std::stringstream err;
  err << std::ifstream(errPath).rdbuf();
  run.err = err.str();
  return run;
}
