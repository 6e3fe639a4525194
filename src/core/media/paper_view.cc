#include "core/media/paper_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "core/media/orthonormal_basis.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kCells = std::size_t{kLookDetailSide} * kLookDetailSide;
constexpr std::size_t kSurfaces = 6;  // a level, two tilts, two bowls and a saddle

using Surfaces = std::array<std::array<double, kCells>, kSurfaces>;

// The smooth surfaces over the detail grid, made orthonormal, so that the closest
// smooth surface to a view's levels is the sum of their projections on them.
Surfaces make_surfaces() {
  Surfaces basis{};
  const double middle = (kLookDetailSide - 1) / 2.0;
  for (std::uint32_t y = 0; y < kLookDetailSide; ++y) {
    for (std::uint32_t x = 0; x < kLookDetailSide; ++x) {
      const double cx = (x - middle) / middle;
      const double cy = (y - middle) / middle;
      const std::size_t i = std::size_t{y} * kLookDetailSide + x;
      basis[0][i] = 1;
      basis[1][i] = cx;
      basis[2][i] = cy;
      basis[3][i] = cx * cx;
      basis[4][i] = cy * cy;
      basis[5][i] = cx * cy;
    }
  }
  make_orthonormal(basis);
  return basis;
}

// The view's levels less the closest smooth surface but its level, in whole levels.
std::array<int, kCells> evenly_lit(const LookView& view) {
  static const Surfaces surfaces = make_surfaces();
  std::array<double, kCells> light{};
  for (std::size_t k = 1; k < kSurfaces; ++k) {
    double dot = 0;
    for (std::size_t i = 0; i < kCells; ++i) dot += surfaces[k][i] * view.grey[i];
    for (std::size_t i = 0; i < kCells; ++i) light[i] += dot * surfaces[k][i];
  }
  std::array<int, kCells> levels{};
  for (std::size_t i = 0; i < kCells; ++i) {
    levels[i] = static_cast<int>(std::lround(view.grey[i] - light[i]));
  }
  return levels;
}

// Whether kPaperGroundShare of the levels lie within kPaperGroundRange of the commonest,
// and that commonest level is at least `lightest`.
bool has_ground(const std::array<int, kCells>& levels, int lightest) {
  // Levels evened out may leave 0 to 255 by as much as the light varied.
  constexpr int kLowest = -256;
  std::array<std::size_t, 768> counts{};
  for (int level : levels) ++counts[static_cast<std::size_t>(std::clamp(level - kLowest, 0, 767))];
  std::size_t window = 0;
  std::size_t most = 0;
  int ground = 0;
  constexpr std::size_t kWidth = 2 * kPaperGroundRange + 1;
  for (std::size_t level = 0; level < counts.size(); ++level) {
    window += counts[level];
    if (level >= kWidth) window -= counts[level - kWidth];
    if (window > most) {
      most = window;
      ground = static_cast<int>(level) - kPaperGroundRange + kLowest;
    }
  }
  return ground >= lightest &&
         static_cast<double>(most) >= kPaperGroundShare * static_cast<double>(kCells);
}

std::array<int, kCells> as_they_are(const LookView& view) {
  std::array<int, kCells> levels{};
  std::copy(view.grey.begin(), view.grey.end(), levels.begin());
  return levels;
}

}  // namespace

double colour_strength(const LookView& view) {
  double total = 0;
  for (std::size_t i = 0; i < view.blue_difference.size(); ++i) {
    total += std::hypot(static_cast<double>(view.blue_difference[i]),
                        static_cast<double>(view.red_difference[i]));
  }
  return total / static_cast<double>(view.blue_difference.size());
}

bool is_paper(const LookView& view) {
  if (colour_strength(view) >= kGreyishColour) return false;
  const std::array<int, kCells> as_lit = as_they_are(view);
  // Evening out the light also takes the shape of a block of text off a flat sheet,
  // which then lies on the ground no more: either way may show the ground. Only a light
  // ground is a sheet's once evened out: a dim shot's smooth field is no paper.
  return has_ground(as_lit, 0) || has_ground(evenly_lit(view), kLightSheet);
}

bool has_even_ground(const LookView& view) { return has_ground(as_they_are(view), 0); }

}  // namespace sorvi::media
