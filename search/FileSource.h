#pragma once
// The files a run searches: a list read by index, which may grow or be cleared while the run goes
// on. FileList is the one the window, findtext-bench and the tests hand to a run.
#include <cstddef>
#include <string>
#include <vector>

class FileSource {
 public:
  virtual ~FileSource() = default;
  virtual std::size_t Count() const = 0;
  // The item at index i; false when the list holds no item i.
  virtual bool At(std::size_t i, std::string& path) const = 0;
  // Items from index first on, up to max of them, as the list holds them now: the files the run
  // reaches later, which helper threads search ahead of it.
  virtual std::vector<std::string> Slice(std::size_t first, std::size_t max) const = 0;
};
