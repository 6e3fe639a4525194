#include "core/media/word_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace sorvi::media {

WordDifference word_difference(const GreyGrid& a, const GreyGrid& b) {
  constexpr int kSide = static_cast<int>(kLookDetailSide);
  // The outermost columns hold what is left of a peeled frame's edge; the last row is
  // kept, as a view inside a page's margins has its last line of text there.
  constexpr int kMargin = 1;
  constexpr int first_x = kMargin;
  constexpr int last_x = kSide - kMargin;
  constexpr int first_y = kStatusBarRows;
  constexpr int last_y = kSide;
  const auto at_a = [&](int x, int y) {
    return static_cast<double>(a[static_cast<std::size_t>(y * kSide + x)]);
  };
  const auto at_b = [&](int x, int y) {
    return static_cast<double>(b[static_cast<std::size_t>(y * kSide + x)]);
  };
  double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double va = at_a(x, y);
      const double vb = at_b(x, y);
      n += 1;
      sa += va;
      sb += vb;
      saa += va * va;
      sab += va * vb;
    }
  }
  const double variance = saa / n - (sa / n) * (sa / n);
  const double gain = variance > 1.0 ? (sab / n - (sa / n) * (sb / n)) / variance : 1.0;
  const double lift = sb / n - gain * sa / n;

  double whole = 0;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double residual = at_b(x, y) - (gain * at_a(x, y) + lift);
      whole += residual * residual;
    }
  }
  const WordDifference result{std::sqrt(whole / n), true};
  const double threshold =
      std::max(kWordDifference * kWordDifference, kWordContrast * kWordContrast * whole / n);
  // The squared differences of each row summed along it, so that each word's window is
  // one subtraction. A word of another length moves the rest of its line, which then
  // differs too: the window is not held against its line.
  constexpr int row_cells = last_x - first_x;
  std::array<double, kLookDetailSide + 1> running{};
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double residual = at_b(x, y) - (gain * at_a(x, y) + lift);
      const auto k = static_cast<std::size_t>(x - first_x);
      running[k + 1] = running[k] + residual * residual;
    }
    for (int k = kWordCells; k <= row_cells; ++k) {
      const double window =
          running[static_cast<std::size_t>(k)] - running[static_cast<std::size_t>(k - kWordCells)];
      if (window / kWordCells >= threshold) return result;
    }
  }
  return {result.typical, false};
}

}  // namespace sorvi::media
