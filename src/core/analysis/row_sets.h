#pragma once
// RowSets: sets of row positions joined by union (with path halving), for groupings
// that join rows found together by several rules. One thread at a time.

#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

namespace sorvi::analysis {

class RowSets {
 public:
  explicit RowSets(std::size_t rows) : parent_(rows) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }
  // The position that stands for the set of `at`.
  std::size_t find(std::size_t at) {
    while (parent_[at] != at) at = parent_[at] = parent_[parent_[at]];
    return at;
  }
  // Joins the sets of all `members` (at least one) into one.
  void join(std::span<const std::size_t> members) {
    for (std::size_t at : members) parent_[find(at)] = find(members.front());
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace sorvi::analysis
