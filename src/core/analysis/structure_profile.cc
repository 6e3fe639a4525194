#include "core/analysis/structure_profile.h"

#include <cmath>

namespace sorvi::analysis {
namespace {

constexpr std::size_t kSide = media::kLookGreySide;
constexpr std::size_t kWindowSide = 8;
constexpr std::size_t kWindowStep = 4;
static_assert(((kSide - kWindowSide) / kWindowStep + 1) * ((kSide - kWindowSide) / kWindowStep + 1) ==
              kProfileWindows);

// The contrast term's constant of the structural similarity the looks are compared by
// (the usual one for 8-bit levels), times the cells of a window over two: the extra
// coordinate's square.
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
constexpr double kExtraSquare = kC2 * static_cast<double>(kWindowSide * kWindowSide) / 2;

// Float cells summed in doubles differ from the similarity's own sums by far less.
constexpr double kRoundingRoom = 1e-3;

}  // namespace

StructureProfile structure_profile(const CoarseGrey& cells) {
  StructureProfile profile;
  std::size_t window = 0;
  for (std::size_t top = 0; top + kWindowSide <= kSide; top += kWindowStep) {
    for (std::size_t left = 0; left + kWindowSide <= kSide; left += kWindowStep) {
      double sum = 0;
      for (std::size_t y = top; y < top + kWindowSide; ++y) {
        for (std::size_t x = left; x < left + kWindowSide; ++x) sum += cells[y * kSide + x];
      }
      const double mean = sum / static_cast<double>(kWindowSide * kWindowSide);
      double squares = 0;
      std::array<double, 16> blocks{};  // sums of the 2 x 2 blocks, 4 x 4 of them
      for (std::size_t y = top; y < top + kWindowSide; ++y) {
        for (std::size_t x = left; x < left + kWindowSide; ++x) {
          const double centred = cells[y * kSide + x] - mean;
          squares += centred * centred;
          blocks[(y - top) / 2 * 4 + (x - left) / 2] += centred;
        }
      }
      const double norm = std::sqrt(squares + kExtraSquare);
      // A 2 x 2 block's indicator over 2 is a unit direction; four of them, turned by
      // the orthonormal Haar step, give the 4 x 4 block's mean and three differences.
      const double scale = 1.0 / (2.0 * norm);
      float* coarse = &profile.values[window * kProfileCoarseValues];
      float* fine = &profile.values[kProfileCoarsePart + window * kProfileFineValues];
      for (std::size_t group = 0; group < 4; ++group) {
        const std::size_t corner = group / 2 * 8 + group % 2 * 2;
        const double a = blocks[corner] * scale;
        const double b = blocks[corner + 1] * scale;
        const double c = blocks[corner + 4] * scale;
        const double d = blocks[corner + 5] * scale;
        coarse[group] = static_cast<float>((a + b + c + d) / 2);
        fine[3 * group] = static_cast<float>((a - b + c - d) / 2);
        fine[3 * group + 1] = static_cast<float>((a + b - c - d) / 2);
        fine[3 * group + 2] = static_cast<float>((a - b - c + d) / 2);
      }
      coarse[4] = static_cast<float>(std::sqrt(kExtraSquare) / norm);
      ++window;
    }
  }
  return profile;
}

double profile_distance(const StructureProfile& a, const StructureProfile& b) {
  double squares = 0;
  for (std::size_t k = 0; k < a.values.size(); ++k) {
    const double difference = double{a.values[k]} - b.values[k];
    squares += difference * difference;
  }
  return std::sqrt(squares);
}

double profile_limit(double similarity) {
  const double room = static_cast<double>(kProfileWindows) * (1.0 - similarity);
  return std::sqrt(2.0 * (room + std::floor(room))) + kRoundingRoom;
}

}  // namespace sorvi::analysis
