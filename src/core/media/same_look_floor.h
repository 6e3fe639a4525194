#pragma once
// A floor under the strict look (looks_the_same): from a few block means of each view,
// how far apart two views are at least, so that among many views those that could be
// the same as one are found without comparing it with every other.
//
// The strict look needs the mean grey difference of the coarse cells within
// kSameGreyDistance and the mean colour distance of the colour cells within
// kSameColourDistance. The mean absolute difference over cells is never less than that
// of the means of equal blocks of them, and the mean distance of colour cells (points
// in the blue and red difference plane) never less than that of the blocks' mean
// colours (the triangle inequality). So each floor lies at or under the distance it
// stands for, and two views whose floor exceeds 1 are never the same.
//
// The floor is a metric (the larger of two scaled metrics), so views can be kept in a
// tree ordered by it (analysis/same_look_index.h).
//
// Plain values; every function here is safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/media/look_signature.h"

namespace sorvi::media {

// Coarse cells per grey block and colour cells per colour block, along each side.
inline constexpr std::uint32_t kGreyBlockSide = 4;
inline constexpr std::uint32_t kColourBlockSide = 4;
inline constexpr std::size_t kGreyBlocks =
    std::size_t{kLookGreySide / kGreyBlockSide} * (kLookGreySide / kGreyBlockSide);
inline constexpr std::size_t kColourBlocks =
    std::size_t{kLookColourSide / kColourBlockSide} * (kLookColourSide / kColourBlockSide);

// A view's block means: the grey blocks of its coarse grey copy, the colour blocks of
// its colour cells.
struct ViewBlocks {
  std::array<float, kGreyBlocks> grey{};
  std::array<float, kColourBlocks> blue{};
  std::array<float, kColourBlocks> red{};
};

// `coarse` is the view's coarse grey copy (kLookGreySide x kLookGreySide, row after row).
ViewBlocks view_blocks(const std::array<float, std::size_t{kLookGreySide} * kLookGreySide>& coarse,
                       const LookView& view);

// The larger of the two floors, each in shares of its limit: at most 1 (up to rounding,
// kSameFloorLimit) for every pair of views the strict look finds the same.
double same_look_floor(const ViewBlocks& a, const ViewBlocks& b);

// The floor two views the strict look may find the same reach at most: 1 and room for
// the rounding of float cells, which can only let more pairs be compared.
inline constexpr double kSameFloorLimit = 1.0 + 1e-4;

}  // namespace sorvi::media
