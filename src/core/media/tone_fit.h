#pragma once
// The one tone map that carries one picture's grey levels closest to another's over a
// range of cells: b ≈ gain × a + lift, fitted by least squares. Two saves of one page
// differ by such a map (another exposure, another JPEG's levels), so what is left after
// it is what differs in what they show. Internal to sorvi::media.

#include <algorithm>
#include <cstdint>

namespace sorvi::media {

struct ToneFit {
  double cells = 0;  // in the range; no map is fitted over none
  double gain = 1;
  double lift = 0;

  double residual(double a, double b) const { return b - (gain * a + lift); }
};

// Over the cells x in [first_x, last_x) of the rows y in [first_y, last_y), whose whole
// levels (0 to 255) level_a(x, y) and level_b(x, y) give. A range of one level in `a`
// (variance of at most one step) has no slope to fit: its gain stays 1. The sums are
// whole numbers, added as such: far below 2^53, each is the very number a sum in double
// would reach, at a fraction of the cost.
template <class LevelA, class LevelB>
ToneFit fit_tone(int first_x, int last_x, int first_y, int last_y, const LevelA& level_a,
                 const LevelB& level_b) {
  std::int64_t cells = 0, sum_a = 0, sum_b = 0, squares_a = 0, products = 0;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const std::int64_t va = level_a(x, y);
      const std::int64_t vb = level_b(x, y);
      sum_a += va;
      sum_b += vb;
      squares_a += va * va;
      products += va * vb;
    }
    cells += std::max(0, last_x - first_x);
  }
  const auto n = static_cast<double>(cells);
  const auto sa = static_cast<double>(sum_a);
  const auto sb = static_cast<double>(sum_b);
  const auto saa = static_cast<double>(squares_a);
  const auto sab = static_cast<double>(products);
  ToneFit fit{.cells = n};
  if (n == 0) return fit;
  const double variance = saa / n - (sa / n) * (sa / n);
  fit.gain = variance > 1.0 ? (sab / n - (sa / n) * (sb / n)) / variance : 1.0;
  fit.lift = sb / n - fit.gain * sa / n;
  return fit;
}

}  // namespace sorvi::media
