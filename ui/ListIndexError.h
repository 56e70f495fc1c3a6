#pragma once
// The error a list raises when asked for an item it does not hold, as "List index out of
// bounds (-1)" for a command that runs with no item selected.
#include <stdexcept>
#include <string>

class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(long long index)
      : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}
};
