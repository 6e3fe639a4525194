#include "core/analysis/aesthetic_score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/media/picture_decoder.h"

namespace sorvi::analysis {

namespace {

constexpr std::uint32_t kBox = 224;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The number of cells along each side: the picture fitted inside the box, aspect ratio
// kept; a picture that fits already keeps its size.
std::pair<std::uint32_t, std::uint32_t> cell_counts(std::uint32_t width, std::uint32_t height) {
  if (width <= kBox && height <= kBox) return {width, height};
  const double ratio =
      std::min(static_cast<double>(kBox) / width, static_cast<double>(kBox) / height);
  auto side = [ratio](std::uint32_t length) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(length * ratio)));
  };
  return {side(width), side(height)};
}

// The picture reduced to fit inside the box as 8-bit colours, row after row (grey
// repeated in all three). Every source pixel falls into exactly one cell, which takes
// their mean (a box reduction): the score is not sensitive to the filter, and this
// touches each sample once.
std::vector<Rgb> reduced_colours(const media::Picture& picture) {
  const std::uint32_t width = picture.pixel_width();
  const std::uint32_t height = picture.pixel_height();
  const std::size_t bands = static_cast<std::size_t>(picture.bands());
  const auto [cells_x, cells_y] = cell_counts(width, height);
  std::vector<std::uint32_t> cell_of_x(width);
  std::vector<std::uint32_t> columns_of_cell(cells_x, 0);
  for (std::uint32_t x = 0; x < width; ++x) {
    cell_of_x[x] = static_cast<std::uint32_t>(std::uint64_t{x} * cells_x / width);
    ++columns_of_cell[cell_of_x[x]];
  }
  std::vector<Rgb> colours;
  colours.reserve(std::size_t{cells_x} * cells_y);
  std::vector<double> sums(std::size_t{cells_x} * 3);
  std::uint32_t y = 0;
  for (std::uint32_t cell_y = 0; cell_y < cells_y; ++cell_y) {
    const auto y_end = static_cast<std::uint32_t>(std::uint64_t{cell_y + 1} * height / cells_y);
    const std::uint32_t rows = y_end - y;
    std::fill(sums.begin(), sums.end(), 0.0);
    for (; y < y_end; ++y) {
      const std::uint8_t* row = picture.row(y).data();
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* pixel = row + x * bands;
        double* cell = &sums[std::size_t{cell_of_x[x]} * 3];
        for (std::size_t c = 0; c < 3; ++c) cell[c] += pixel[bands == 1 ? 0 : c];
      }
    }
    for (std::uint32_t cell_x = 0; cell_x < cells_x; ++cell_x) {
      const double count = static_cast<double>(columns_of_cell[cell_x]) * rows;
      const double* cell = &sums[std::size_t{cell_x} * 3];
      auto mean = [&](std::size_t c) {
        return static_cast<std::uint8_t>(std::lround(cell[c] / count));
      };
      colours.push_back({mean(0), mean(1), mean(2)});
    }
  }
  return colours;
}

}  // namespace

double aesthetic_score(const media::Picture& picture) {
  double sum = 0;
  double sum_of_squares = 0;
  const std::vector<Rgb> colours = reduced_colours(picture);
  for (const Rgb& colour : colours) {
    const double luma = 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
    sum += luma;
    sum_of_squares += luma * luma;
  }
  const double n = static_cast<double>(colours.size());
  const double mean = sum / n;
  const double variance = std::max(sum_of_squares / n - mean * mean, 0.0);
  const double contrast = std::sqrt(variance) / 40.0;
  const double score = std::min(contrast, 2.0) + mean / 255.0 * 4.0 + 3.5;
  return std::max(std::min(score, 9.5), 1.0);
}

Result<double> estimate_aesthetic_score(const std::filesystem::path& path) {
  // The decoder may shrink a large JPEG while decoding, never below what covers the box.
  Result<media::Picture> picture = media::decode_image_as_stored(path, kBox);
  if (!picture) return fail(std::move(picture.error()));
  return aesthetic_score(*picture);
}

}  // namespace sorvi::analysis
