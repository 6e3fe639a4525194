#include "core/media/word_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "core/media/tone_fit.h"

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
  const auto at_a = [&](int x, int y) { return int{a[static_cast<std::size_t>(y * kSide + x)]}; };
  const auto at_b = [&](int x, int y) { return int{b[static_cast<std::size_t>(y * kSide + x)]}; };
  const ToneFit tone = fit_tone(first_x, last_x, first_y, last_y, at_a, at_b);
  const double n = tone.cells;

  // Each cell's squared residual, worked out once for the whole and for its row.
  std::array<double, std::size_t{kLookDetailSide} * kLookDetailSide> squares;
  double whole = 0;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double residual = tone.residual(at_a(x, y), at_b(x, y));
      const auto at = static_cast<std::size_t>(y * kSide + x);
      squares[at] = residual * residual;
      whole += squares[at];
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
      const auto k = static_cast<std::size_t>(x - first_x);
      running[k + 1] = running[k] + squares[static_cast<std::size_t>(y * kSide + x)];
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
