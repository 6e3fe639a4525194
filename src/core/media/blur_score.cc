#include "core/media/blur_score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/media/fit_size.h"
#include "core/media/triangle_resize.h"

namespace sorvi::media {
namespace {

constexpr std::uint32_t kBox = 512;
// Tiles are 2 x 2 blocks of kBlock pixels, one block apart.
constexpr std::uint32_t kBlock = 8;
constexpr int kSpreadSteps[] = {1, 2, 4, 8, 16};
constexpr int kDetailContrast = 28;
constexpr int kNoiseAllowance = 4;
constexpr double kBestShare = 0.03;
constexpr std::size_t kFewestBest = 3;
// On 40 real photos brought to 1600 pixels wide, the sharp ones reach at least 0.41 and
// the same photos defocused or shaken at most 0.24 (bench/blur_bench): the boundary
// sits midway between them on a log scale.
constexpr double kBlurryCrispness = 0.31;

// A tile counts towards a direction only when its steepest step along it is at least
// this share of its steepest step along the perpendicular: an edge crossed at a glancing
// angle (less than 23 degrees, tan 23° = 0.42) changes slowly along the direction
// however crisp it is, and is judged by the directions that cross it squarely.
constexpr double kGlancingShare = 0.42;

// Camera shake smears the whole picture along its motion, at whatever angle, and the
// crispest tiles of a direction near the motion may still be edges that run along it.
// So the score is also lowered by how unevenly the picture's fine detail lies. Along the
// motion, differences one step apart are hardly larger than half those two steps apart,
// as in any smooth change (the ratio of their squared sums falls towards a quarter),
// while across it they stay as in the sharp picture. A direction's fine share is that
// ratio less a quarter, and a pair of perpendicular directions is even when the weaker
// share comes near the stronger. On generated photos and on wallpapers brought to 1600
// pixels wide, the weaker share is mostly 0.6 to 1 of the stronger in sharp pictures and
// mostly 0.1 to 0.4 in copies shaken by 32 pixels at any angle (bench/blur_bench); the
// score is multiplied by the cube of (weaker / stronger) / kEvenShares when below 1.
constexpr double kSmoothRatio = 0.25;
constexpr double kLeastFineShare = 0.002;
constexpr double kEvenShares = 0.8;
constexpr double kShakePower = 3.0;
// Only pixels that differ by kChangeContrast levels or more from the one kCoarseStep
// steps on take part: a smooth sky or wall changes smoothly in every direction and
// would hide how the detail lies.
constexpr int kCoarseStep = 8;
constexpr int kChangeContrast = 6;
// A pair is judged only when both of its directions change at kLeastChangingShare of
// the picture's pixels or more, and hold comparable coarse detail (kComparableCoarse):
// a small subject on a plain background, one long edge or a picture of stripes has
// little detail along some direction even when sharp, and that is no smear.
constexpr double kLeastChangingShare = 0.02;
constexpr double kComparableCoarse = 0.3;

struct Step {
  int dx;
  int dy;
};
// Each direction's perpendicular is two places further on.
constexpr Step kDirections[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
constexpr std::size_t kDirectionCount = std::size(kDirections);

using Grey = std::vector<std::uint8_t>;

// acc[i] = max(acc[i], |a[i] - b[i]|). The restrict qualifiers let the loop vectorise.
void keep_largest_difference(std::uint8_t* __restrict acc, const std::uint8_t* __restrict a,
                             const std::uint8_t* __restrict b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    acc[i] = std::max(acc[i], difference);
  }
}

// Per block of kBlock x kBlock pixels, row after row: the steepest step and the spread
// in one direction, taken from each pixel towards its neighbours along it. Steps that
// would leave the picture are not taken.
struct BlockExtremes {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint8_t> steepest;
  std::vector<std::uint8_t> spread;
};

BlockExtremes block_extremes(const Grey& grey, std::uint32_t width, std::uint32_t height,
                             Step step) {
  BlockExtremes blocks;
  blocks.columns = (width + kBlock - 1) / kBlock;
  blocks.rows = (height + kBlock - 1) / kBlock;
  blocks.steepest.assign(std::size_t{blocks.columns} * blocks.rows, 0);
  blocks.spread.assign(blocks.steepest.size(), 0);
  // The largest differences of each column over the rows of one band of blocks.
  std::vector<std::uint8_t> steepest(width);
  std::vector<std::uint8_t> spread(width);
  const auto w = static_cast<std::int64_t>(width);
  for (std::uint32_t band = 0; band < blocks.rows; ++band) {
    std::fill(steepest.begin(), steepest.end(), 0);
    std::fill(spread.begin(), spread.end(), 0);
    const std::uint32_t last_row = std::min(height, (band + 1) * kBlock);
    for (std::uint32_t y = band * kBlock; y < last_row; ++y) {
      for (const int span : kSpreadSteps) {
        const std::int64_t to_y = std::int64_t{y} + std::int64_t{span} * step.dy;
        const std::int64_t dx = std::int64_t{span} * step.dx;
        if (to_y >= height || std::abs(dx) >= w) break;
        const std::int64_t first = std::max<std::int64_t>(0, -dx);
        const std::int64_t end = std::min(w, w - dx);
        const std::uint8_t* from = &grey[std::size_t{y} * width];
        const std::uint8_t* to = &grey[static_cast<std::size_t>(to_y) * width];
        const auto n = static_cast<std::size_t>(end - first);
        if (span == 1) keep_largest_difference(&steepest[first], &from[first], &to[first + dx], n);
        keep_largest_difference(&spread[first], &from[first], &to[first + dx], n);
      }
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = std::size_t{band} * blocks.columns + x / kBlock;
      blocks.steepest[at] = std::max(blocks.steepest[at], steepest[x]);
      blocks.spread[at] = std::max(blocks.spread[at], spread[x]);
    }
  }
  return blocks;
}

// How crisp the best detail is along `along`, judged against the perpendicular
// direction `across`, or none when no tile holds detail along it. `crispness` is
// scratch space, kept between calls to save allocations.
std::optional<double> direction_crispness(const BlockExtremes& along, const BlockExtremes& across,
                                          std::vector<double>& crispness) {
  crispness.clear();
  // A picture narrower or lower than two blocks has tiles of one block that way.
  const std::uint32_t columns = std::max<std::uint32_t>(1, along.columns - 1);
  const std::uint32_t rows = std::max<std::uint32_t>(1, along.rows - 1);
  for (std::uint32_t ty = 0; ty < rows; ++ty) {
    for (std::uint32_t tx = 0; tx < columns; ++tx) {
      int steepest = 0;
      int spread = 0;
      int steepest_across = 0;
      for (std::uint32_t y = ty; y <= std::min(ty + 1, along.rows - 1); ++y) {
        for (std::uint32_t x = tx; x <= std::min(tx + 1, along.columns - 1); ++x) {
          const std::size_t at = std::size_t{y} * along.columns + x;
          steepest = std::max<int>(steepest, along.steepest[at]);
          spread = std::max<int>(spread, along.spread[at]);
          steepest_across = std::max<int>(steepest_across, across.steepest[at]);
        }
      }
      if (spread < kDetailContrast || steepest < kGlancingShare * steepest_across) continue;
      crispness.push_back(static_cast<double>(std::max(0, steepest - kNoiseAllowance)) / spread);
    }
  }
  if (crispness.empty()) return std::nullopt;
  const auto share = static_cast<std::size_t>(std::ceil(kBestShare * crispness.size()));
  const std::size_t best = std::min(crispness.size(), std::max(kFewestBest, share));
  // Sorted, so the sum is taken in the same order on every run.
  std::partial_sort(crispness.begin(), crispness.begin() + best, crispness.end(), std::greater<>());
  double sum = 0;
  for (std::size_t i = 0; i < best; ++i) sum += crispness[i];
  return sum / static_cast<double>(best);
}

// Sums of squared differences between pixels 1, 2 and kCoarseStep steps apart along one
// direction, over the pixels whose every such neighbour lies inside the picture and
// that differ from the one kCoarseStep steps on by kChangeContrast or more.
struct EdgeEnergy {
  std::int64_t fine = 0;
  std::int64_t double_step = 0;
  std::int64_t coarse = 0;
  std::int64_t pixels = 0;  // how many pixels the sums cover
};

EdgeEnergy edge_energy(const Grey& grey, std::uint32_t width, std::uint32_t height, Step step) {
  EdgeEnergy energy;
  const auto w = static_cast<std::int64_t>(width);
  const auto h = static_cast<std::int64_t>(height);
  const std::int64_t reach_x = std::int64_t{kCoarseStep} * step.dx;
  const std::int64_t last_y = h - std::int64_t{kCoarseStep} * step.dy;
  const std::int64_t first_x = std::max<std::int64_t>(0, -reach_x);
  const std::int64_t end_x = std::min(w, w - reach_x);
  const auto at = [&](std::int64_t x, std::int64_t y) { return int{grey[y * w + x]}; };
  for (std::int64_t y = 0; y < last_y; ++y) {
    for (std::int64_t x = first_x; x < end_x; ++x) {
      const int here = at(x, y);
      const int one = at(x + step.dx, y + step.dy) - here;
      const int two = at(x + 2 * step.dx, y + 2 * step.dy) - here;
      const int coarse = at(x + reach_x, y + std::int64_t{kCoarseStep} * step.dy) - here;
      if (std::abs(coarse) < kChangeContrast) continue;
      energy.fine += one * one;
      energy.double_step += two * two;
      energy.coarse += coarse * coarse;
      ++energy.pixels;
    }
  }
  return energy;
}

// 1 for a picture whose fine detail is even across directions, less for one smeared
// along a direction (kEvenShares above).
double shake_factor(const Grey& grey, std::uint32_t width, std::uint32_t height) {
  EdgeEnergy energy[kDirectionCount];
  double share[kDirectionCount];
  for (std::size_t d = 0; d < kDirectionCount; ++d) {
    energy[d] = edge_energy(grey, width, height, kDirections[d]);
    const double ratio = energy[d].double_step > 0 ? static_cast<double>(energy[d].fine) /
                                                         static_cast<double>(energy[d].double_step)
                                                   : 1.0;
    share[d] = std::max(kLeastFineShare, ratio - kSmoothRatio);
  }
  double evenness = 1.0;
  for (std::size_t d = 0; d < kDirectionCount / 2; ++d) {
    const EdgeEnergy& a = energy[d];
    const EdgeEnergy& b = energy[d + 2];
    const auto [low, high] = std::minmax(a.coarse, b.coarse);
    const double area = static_cast<double>(width) * height;
    if (static_cast<double>(std::min(a.pixels, b.pixels)) < kLeastChangingShare * area) continue;
    if (high == 0 || static_cast<double>(low) < kComparableCoarse * static_cast<double>(high)) {
      continue;
    }
    evenness =
        std::min(evenness, std::min(share[d], share[d + 2]) / std::max(share[d], share[d + 2]));
  }
  return std::pow(std::min(1.0, evenness / kEvenShares), kShakePower);
}

}  // namespace

double blur_score(const Picture& picture) {
  PixelSize size = fit_inside(picture.width(), picture.height(), kBox);
  // Enlarging would blur what it enlarges.
  if (size.width >= picture.pixel_width() && size.height >= picture.pixel_height()) {
    size = {picture.pixel_width(), picture.pixel_height()};
  }
  const Grey grey = resize_to_grey(picture, size.width, size.height);
  std::vector<BlockExtremes> blocks;
  for (const Step step : kDirections) {
    blocks.push_back(block_extremes(grey, size.width, size.height, step));
  }
  std::optional<double> crispness;
  std::vector<double> scratch;
  for (std::size_t d = 0; d < kDirectionCount; ++d) {
    const std::optional<double> along =
        direction_crispness(blocks[d], blocks[(d + 2) % kDirectionCount], scratch);
    if (along) crispness = std::min(*along, crispness.value_or(1.0));
  }
  if (!crispness) return kNoDetailScore;
  static const double exponent = std::log(kBlurryBelow / 100.0) / std::log(kBlurryCrispness);
  const double score = 100.0 * std::pow(*crispness, exponent);
  return std::clamp(score * shake_factor(grey, size.width, size.height), 0.0, 100.0);
}

}  // namespace sorvi::media
