/*
 * Averages a look's grey and colour cells into blocks, then measures how far apart two looks are
 * from those averages alone. Differences of opposite sign cancel inside a block, so rounding aside
 * the distance between block means cannot exceed the mean distance between the cells themselves.
 */
#include "core/media/same_look_floor.h"

#include <cmath>

#include "core/media/look_comparison.h"

namespace sorvi::media {

ViewBlocks view_blocks(const std::array<float, std::size_t{kLookGreySide} * kLookGreySide>& coarse,
                       const LookView& view) {
  ViewBlocks blocks;
  constexpr std::uint32_t kGreyAcross = kLookGreySide / kGreyBlockSide;
  // Each cell adds its share of the block's mean, 1/16 for a block 4 cells wide. The block side
  // must divide the grid side evenly, or the last columns would be counted into the next row's
  // blocks.
  constexpr double kGreyShare = 1.0 / (kGreyBlockSide * kGreyBlockSide);
  std::array<double, kGreyBlocks> grey{};
  for (std::uint32_t y = 0; y < kLookGreySide; ++y) {
    for (std::uint32_t x = 0; x < kLookGreySide; ++x) {
      grey[std::size_t{y / kGreyBlockSide} * kGreyAcross + x / kGreyBlockSide] +=
          coarse[std::size_t{y} * kLookGreySide + x] * kGreyShare;
    }
  }
  for (std::size_t k = 0; k < kGreyBlocks; ++k) blocks.grey[k] = static_cast<float>(grey[k]);
  constexpr std::uint32_t kColourAcross = kLookColourSide / kColourBlockSide;
  constexpr double kColourShare = 1.0 / (kColourBlockSide * kColourBlockSide);
  std::array<double, kColourBlocks> blue{}, red{};
  for (std::uint32_t y = 0; y < kLookColourSide; ++y) {
    for (std::uint32_t x = 0; x < kLookColourSide; ++x) {
      // Blue and red lie on the same grid, so one block index and one cell index serve both.
      const std::size_t block = std::size_t{y / kColourBlockSide} * kColourAcross + x / kColourBlockSide;
      const std::size_t cell = std::size_t{y} * kLookColourSide + x;
      blue[block] += view.blue_difference[cell] * kColourShare;
      red[block] += view.red_difference[cell] * kColourShare;
    }
  }
  for (std::size_t k = 0; k < kColourBlocks; ++k) {
    blocks.blue[k] = static_cast<float>(blue[k]);
    blocks.red[k] = static_cast<float>(red[k]);
  }
  return blocks;
}

double same_look_floor(const ViewBlocks& a, const ViewBlocks& b) {
  double grey = 0;
  for (std::size_t k = 0; k < kGreyBlocks; ++k) grey += std::fabs(double{a.grey[k]} - b.grey[k]);
  double colour = 0;
  // Levels within a byte's range cannot overflow: the plain root is as exact as
  // std::hypot at a fraction of its cost, and a tree search takes many of these.
  for (std::size_t k = 0; k < kColourBlocks; ++k) {
    const double blue = double{a.blue[k]} - b.blue[k];
    const double red = double{a.red[k]} - b.red[k];
    // Blue and red count as one step in a plane: differences of 3 and 4 add 5, not 7.
    colour += std::sqrt(blue * blue + red * red);
  }
  // Each mean is divided by its own limit, so ratios of 0.5 for grey and 1.2 for colour give 1.2:
  // one kind over its limit is enough to pass 1.
  return std::max(grey / kGreyBlocks / kSameGreyDistance,
                  colour / kColourBlocks / kSameColourDistance);
}

}  // namespace sorvi::media
