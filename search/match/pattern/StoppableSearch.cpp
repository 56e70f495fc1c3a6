/*
 * Runs a Boost search that can be broken off from inside: Boost gets the content as iterators that
 * count their own moves, and one move in 4096 looks at the stop and throws if it is set. The count
 * lives in the frame of StoppableSearch and is shared by the iterators through a pointer, so it
 * carries on however often Boost copies them. Without a stop the search runs on bare pointers and
 * nothing is counted.
 */
#include "search/match/pattern/StoppableSearch.h"

#include <cstddef>
#include <iterator>

#include "search/StopToken.h"

namespace {

// A pointer into the content that counts Boost's steps and, every kStepsBetweenLooks of them,
// looks at the stop: a relaxed load, cheap beside the matching itself.
class StoppableIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  StoppableIterator() = default;
  StoppableIterator(const char* at, const StopToken* stop, unsigned* steps)
      : at_(at), stop_(stop), steps_(steps) {}

  reference operator*() const { return *at_; }
  reference operator[](difference_type n) const { return at_[n]; }
  StoppableIterator& operator++() {
    ++at_;
    Step();
    return *this;
  }
  StoppableIterator operator++(int) {
    StoppableIterator before = *this;
    ++*this;
    return before;
  }
  StoppableIterator& operator--() {
    --at_;
    Step();
    return *this;
  }
  StoppableIterator operator--(int) {
    StoppableIterator before = *this;
    --*this;
    return before;
  }
  // A jump counts as one step whatever its length. Subtracting or adding an offset in the other
  // operators comes through here, so those count, and may throw, as well.
  StoppableIterator& operator+=(difference_type n) {
    at_ += n;
    Step();
    return *this;
  }
  StoppableIterator& operator-=(difference_type n) { return *this += -n; }
  StoppableIterator operator+(difference_type n) const { return StoppableIterator(*this) += n; }
  // n + it, which a random-access iterator must offer, whether or not the engine uses it.
  [[maybe_unused]] friend StoppableIterator operator+(difference_type n, StoppableIterator it) {
    return it += n;
  }
  StoppableIterator operator-(difference_type n) const { return StoppableIterator(*this) -= n; }
  difference_type operator-(const StoppableIterator& other) const { return at_ - other.at_; }
  bool operator==(const StoppableIterator& other) const { return at_ == other.at_; }
  bool operator!=(const StoppableIterator& other) const { return at_ != other.at_; }
  bool operator<(const StoppableIterator& other) const { return at_ < other.at_; }
  bool operator>(const StoppableIterator& other) const { return at_ > other.at_; }
  bool operator<=(const StoppableIterator& other) const { return at_ <= other.at_; }
  bool operator>=(const StoppableIterator& other) const { return at_ >= other.at_; }

 private:
  static constexpr unsigned kStepsBetweenLooks = 4096;

  // stop_ is tested first, so a default-built iterator never touches its null steps_. The count
  // may wrap: 4096 divides the range of unsigned, so the looks stay evenly spaced.
  void Step() const {
    if (stop_ && ++*steps_ % kStepsBetweenLooks == 0 && stop_->AfterFile()) throw EngineStopped{};
  }

  const char* at_ = nullptr;
  const StopToken* stop_ = nullptr;
  unsigned* steps_ = nullptr;
};

}  // namespace

bool StoppableSearch(const boost::regex& expression, const char* begin, const char* end,
                     const StopToken* stop) {
  if (!stop) {
    boost::cmatch match;
    return boost::regex_search(begin, end, match, expression);
  }
  // Declared before match, whose iterators point to it, so that it outlives them.
  unsigned steps = 0;
  boost::match_results<StoppableIterator> match;
  return boost::regex_search(StoppableIterator(begin, stop, &steps),
                             StoppableIterator(end, stop, &steps), match, expression);
}
