#include "core/analysis/same_look_index.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace sorvi::analysis {
namespace {

// Distances are rounded in float cells and double sums; this keeps the triangle
// inequality from parting a branch that holds a view at the limit.
constexpr double kRoundingRoom = 1e-6;

using Range = std::pair<std::size_t, std::size_t>;

}  // namespace

SameLookIndex::SameLookIndex(std::vector<Entry> entries)
    : entries_(std::move(entries)),
      order_(entries_.size()),
      radius_(entries_.size(), 0),
      outside_(entries_.size(), 0) {
  std::iota(order_.begin(), order_.end(), std::uint32_t{0});
  // An explicit stack: a tree over many close views can be deep on one side.
  std::vector<Range> ranges{{0, entries_.size()}};
  std::vector<std::pair<double, std::uint32_t>> by_distance;
  while (!ranges.empty()) {
    const auto [first, last] = ranges.back();
    ranges.pop_back();
    if (last - first <= kLeafSize) continue;
    const media::ViewBlocks& vantage = blocks_at(first);
    by_distance.clear();
    for (std::size_t k = first + 1; k < last; ++k) {
      by_distance.emplace_back(media::same_look_floor(vantage, blocks_at(k)), order_[k]);
    }
    const std::size_t inside = by_distance.size() / 2;
    std::nth_element(by_distance.begin(), by_distance.begin() + static_cast<std::ptrdiff_t>(inside),
                     by_distance.end());
    // Every view inside lies within the radius, every view outside at least as far.
    double radius = 0;
    for (std::size_t k = 0; k < inside; ++k) radius = std::max(radius, by_distance[k].first);
    for (std::size_t k = 0; k < by_distance.size(); ++k) order_[first + 1 + k] = by_distance[k].second;
    radius_[first] = radius;
    outside_[first] = static_cast<std::uint32_t>(first + 1 + inside);
    ranges.emplace_back(first + 1, first + 1 + inside);
    ranges.emplace_back(first + 1 + inside, last);
  }
}

void SameLookIndex::visit_near(const media::ViewBlocks& query,
                               const std::function<void(std::size_t owner)>& found) const {
  const double limit = media::kSameFloorLimit;
  std::vector<Range> ranges{{0, entries_.size()}};
  while (!ranges.empty()) {
    const auto [first, last] = ranges.back();
    ranges.pop_back();
    if (last - first <= kLeafSize) {
      for (std::size_t k = first; k < last; ++k) {
        if (media::same_look_floor(query, blocks_at(k)) <= limit) found(entries_[order_[k]].owner);
      }
      continue;
    }
    const double distance = media::same_look_floor(query, blocks_at(first));
    if (distance <= limit) found(entries_[order_[first]].owner);
    // By the triangle inequality a side is skipped when no view in it can lie within
    // the limit of the query.
    const double radius = radius_[first];
    if (distance - limit - kRoundingRoom <= radius) ranges.emplace_back(first + 1, outside_[first]);
    if (distance + limit + kRoundingRoom >= radius) ranges.emplace_back(outside_[first], last);
  }
}

}  // namespace sorvi::analysis
