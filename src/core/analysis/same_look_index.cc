#include "core/analysis/same_look_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/media/look_comparison.h"

namespace sorvi::analysis {
namespace {

// The sum of absolute grey block differences the floor allows: its grey part is that
// sum over kGreyBlocks x kSameGreyDistance.
constexpr double kGreySumLimit =
    media::kSameFloorLimit * media::kGreyBlocks * media::kSameGreyDistance;
// Sums of block means are added in float in the pass, each within a few steps of float
// rounding of what it stands for: near the limit (tens of levels) they stray by far
// less than this, in levels, so no view within the limit is passed over.
constexpr double kRoundingRoom = 1e-2;
// A level no block mean reaches.
constexpr float kNoLevel = 1e6F;

double grey_sum(const media::ViewBlocks& blocks) {
  double sum = 0;
  for (float level : blocks.grey) sum += level;
  return sum;
}

}  // namespace

SameLookIndex::SameLookIndex(std::vector<Entry> entries) {
  std::vector<double> sums(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) sums[k] = grey_sum(entries[k].blocks);
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sums[a] < sums[b]; });
  sums_.reserve(entries.size());
  owners_.reserve(entries.size());
  colours_.resize(entries.size());
  stacks_.resize((entries.size() + kSideBySide - 1) / kSideBySide);
  for (const std::size_t k : order) {
    put(sums_.size(), entries[k].blocks);
    sums_.push_back(sums[k]);
    owners_.push_back(entries[k].owner);
  }
  fill_last_stack();
}

void SameLookIndex::forget(const std::function<bool(std::size_t owner)>& gone) {
  // In place: an entry kept moves to a place at or before its own, already read.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < owners_.size(); ++k) {
    if (gone(owners_[k])) continue;
    if (kept != k) {
      sums_[kept] = sums_[k];
      owners_[kept] = owners_[k];
      put(kept, blocks_at(k));
    }
    ++kept;
  }
  sums_.resize(kept);
  owners_.resize(kept);
  colours_.resize(kept);
  stacks_.resize((kept + kSideBySide - 1) / kSideBySide);
  fill_last_stack();
}

media::ViewBlocks SameLookIndex::blocks_at(std::size_t k) const {
  const Stack& stack = stacks_[k / kSideBySide];
  const std::size_t column = k % kSideBySide;
  media::ViewBlocks blocks;
  for (std::size_t block = 0; block < media::kGreyBlocks; ++block) {
    blocks.grey[block] = stack.grey[block][column];
  }
  blocks.blue = colours_[k].blue;
  blocks.red = colours_[k].red;
  return blocks;
}

void SameLookIndex::fill_last_stack() {
  for (std::size_t k = owners_.size(); k < stacks_.size() * kSideBySide; ++k) {
    for (std::array<float, kSideBySide>& levels : stacks_[k / kSideBySide].grey) {
      levels[k % kSideBySide] = kNoLevel;
    }
  }
}

void SameLookIndex::put(std::size_t k, const media::ViewBlocks& blocks) {
  Stack& stack = stacks_[k / kSideBySide];
  const std::size_t column = k % kSideBySide;
  for (std::size_t block = 0; block < media::kGreyBlocks; ++block) {
    stack.grey[block][column] = blocks.grey[block];
  }
  colours_[k] = {blocks.blue, blocks.red};
}

void SameLookIndex::visit_near(const media::ViewBlocks& query,
                               const std::function<void(std::size_t owner)>& found) const {
  const double sum = grey_sum(query);
  const double reach = kGreySumLimit + kRoundingRoom;
  const auto first = static_cast<std::size_t>(
      std::lower_bound(sums_.begin(), sums_.end(), sum - reach) - sums_.begin());
  const auto last = static_cast<std::size_t>(
      std::upper_bound(sums_.begin(), sums_.end(), sum + reach) - sums_.begin());
  if (first == last) return;
  // Whole stacks are read: an entry beside the stretch is held to the floor all the same.
  std::vector<std::uint32_t> near;
  grey_near(query, std::span(stacks_).subspan(first / kSideBySide,
                                              (last - 1) / kSideBySide - first / kSideBySide + 1),
            static_cast<float>(reach), near);
  for (const std::uint32_t column : near) {
    const std::size_t at = first / kSideBySide * kSideBySide + column;
    if (media::same_look_floor(query, blocks_at(at)) <= media::kSameFloorLimit) {
      found(owners_[at]);
    }
  }
}

void SameLookIndex::grey_near(const media::ViewBlocks& query, std::span<const Stack> stacks,
                              float reach, std::vector<std::uint32_t>& near) {
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    std::array<float, kSideBySide> differences{};
    for (std::size_t block = 0; block < media::kGreyBlocks; ++block) {
      const float level = query.grey[block];
      const std::array<float, kSideBySide>& levels = stacks[stack].grey[block];
      for (std::size_t column = 0; column < kSideBySide; ++column) {
        differences[column] += std::fabs(level - levels[column]);
      }
    }
    // Most stacks hold no view within reach: told at once, without a branch per view.
    bool any_near = false;
    for (std::size_t column = 0; column < kSideBySide; ++column) {
      any_near |= differences[column] <= reach;
    }
    if (!any_near) continue;
    for (std::size_t column = 0; column < kSideBySide; ++column) {
      if (differences[column] <= reach) {
        near.push_back(static_cast<std::uint32_t>(stack * kSideBySide + column));
      }
    }
  }
}

}  // namespace sorvi::analysis
