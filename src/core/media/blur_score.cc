#include "core/media/blur_score.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/media/fit_size.h"
#include "core/media/triangle_resize.h"

namespace sorvi::media {
namespace {

double blur_score_from_variance(double variance) { return std::clamp(variance / 50.0, 0.0, 100.0); }

}  // namespace

double blur_score(const Picture& picture) {
  constexpr std::uint32_t kBox = 512;
  const PixelSize size = fit_inside(picture.width(), picture.height(), kBox);
  if (size.width < 3 || size.height < 3) return 0.0;
  const std::vector<std::uint8_t> grey = resize_to_grey(picture, size.width, size.height);

  const std::size_t w = size.width;
  double sum = 0;
  double sum_of_squares = 0;
  for (std::size_t y = 1; y + 1 < size.height; ++y) {
    const std::uint8_t* up = &grey[(y - 1) * w];
    const std::uint8_t* line = &grey[y * w];
    const std::uint8_t* down = &grey[(y + 1) * w];
    for (std::size_t x = 1; x + 1 < w; ++x) {
      const double laplacian =
          static_cast<double>(line[x - 1]) + line[x + 1] + up[x] + down[x] - 4.0 * line[x];
      sum += laplacian;
      sum_of_squares += laplacian * laplacian;
    }
  }
  const double n = static_cast<double>((size.width - 2) * (size.height - 2));
  const double mean = sum / n;
  return blur_score_from_variance(sum_of_squares / n - mean * mean);
}

}  // namespace sorvi::media
