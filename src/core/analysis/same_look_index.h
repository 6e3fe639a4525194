#pragma once
// SameLookIndex: the views of many looks in a vantage-point tree ordered by the strict
// look's floor (media/same_look_floor.h), so that the views the strict look could find
// the same as one view are found by visiting a few branches of the tree instead of
// every view. The floor is a metric and never exceeds what the strict look measures, so
// no view the strict look would accept is passed over. Internal to sorvi::analysis.
//
// Built once; const methods from any number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/media/same_look_floor.h"

namespace sorvi::analysis {

class SameLookIndex {
 public:
  struct Entry {
    std::size_t owner;  // whatever the caller counts looks by
    media::ViewBlocks blocks;
  };

  explicit SameLookIndex(std::vector<Entry> entries);

  // Calls found(owner) for every entry whose floor from `query` is within
  // media::kSameFloorLimit: an owner may be found once per view of its own.
  void visit_near(const media::ViewBlocks& query,
                  const std::function<void(std::size_t owner)>& found) const;

 private:
  // A tree laid out in one array of positions: the node at `at` of the range [at, end)
  // has its vantage view at `at`, the views within radius_[at] of it at
  // (at, outside_[at]) and the rest at [outside_[at], end). A range of kLeafSize or
  // fewer is read in full.
  static constexpr std::size_t kLeafSize = 8;

  const media::ViewBlocks& blocks_at(std::size_t position) const {
    return entries_[order_[position]].blocks;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> order_;  // entries, in tree order
  std::vector<double> radius_;
  std::vector<std::uint32_t> outside_;
};

}  // namespace sorvi::analysis
