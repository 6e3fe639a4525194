#include "core/media/triangle_resize.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace sorvi::media {
namespace {

// The source pixels and weights behind each output pixel along one axis.
struct Taps {
  std::vector<std::uint32_t> first;  // first source index of each output
  std::vector<std::uint32_t> count;  // number of source indexes of each output
  std::vector<float> weights;        // `stride` slots per output, normalised to sum 1
  std::size_t stride = 0;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
  const double scale = static_cast<double>(in) / out;
  const double support = std::max(scale, 1.0);
  Taps taps;
  taps.stride = static_cast<std::size_t>(std::ceil(support)) * 2 + 2;
  taps.first.resize(out);
  taps.count.resize(out);
  taps.weights.assign(std::size_t{out} * taps.stride, 0.0f);
  for (std::uint32_t o = 0; o < out; ++o) {
    const double center = (o + 0.5) * scale;
    const auto low = static_cast<std::int64_t>(std::max(0.0, std::floor(center - support)));
    const auto high =
        static_cast<std::int64_t>(std::min(static_cast<double>(in), std::ceil(center + support)));
    float* slots = &taps.weights[o * taps.stride];
    double total = 0;
    std::uint32_t n = 0;
    for (std::int64_t i = low; i < high; ++i, ++n) {
      assert(n < taps.stride);
      const double distance = std::abs((static_cast<double>(i) + 0.5 - center) / support);
      const double weight = std::max(0.0, 1.0 - distance);
      slots[n] = static_cast<float>(weight);
      total += weight;
    }
    // The source pixel under the centre is always within reach, so total > 0.
    for (std::uint32_t k = 0; k < n; ++k) slots[k] = static_cast<float>(slots[k] / total);
    taps.first[o] = static_cast<std::uint32_t>(low);
    taps.count[o] = n;
  }
  return taps;
}

std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return to_byte(0.2126f * r + 0.7152f * g + 0.0722f * b);
}

}  // namespace

std::vector<std::uint8_t> resize_to_grey(const Picture& picture, std::uint32_t width,
                                         std::uint32_t height) {
  assert(width > 0 && height > 0);
  const auto bands = static_cast<std::size_t>(picture.bands());
  const std::size_t in_row = std::size_t{picture.pixel_width()} * bands;

  // Rows first: each output row is a weighted sum of whole source rows, which keeps the
  // inner loop contiguous.
  const Taps rows = make_taps(picture.pixel_height(), height);
  std::vector<float> between(std::size_t{height} * in_row, 0.0f);
  for (std::uint32_t y = 0; y < height; ++y) {
    float* acc = &between[y * in_row];
    const float* weights = &rows.weights[y * rows.stride];
    for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
      const float w = weights[k];
      const std::uint8_t* src = picture.row(rows.first[y] + k).data();
      for (std::size_t i = 0; i < in_row; ++i) acc[i] += w * static_cast<float>(src[i]);
    }
  }

  const Taps columns = make_taps(picture.pixel_width(), width);
  std::vector<std::uint8_t> grey(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* line = &between[y * in_row];
    for (std::uint32_t x = 0; x < width; ++x) {
      const float* weights = &columns.weights[x * columns.stride];
      const float* src = line + std::size_t{columns.first[x]} * bands;
      float sum[3] = {0, 0, 0};
      for (std::uint32_t k = 0; k < columns.count[x]; ++k) {
        for (std::size_t b = 0; b < bands; ++b) sum[b] += weights[k] * src[k * bands + b];
      }
      grey[std::size_t{y} * width + x] =
          bands == 1 ? to_byte(sum[0]) : luma(to_byte(sum[0]), to_byte(sum[1]), to_byte(sum[2]));
    }
  }
  return grey;
}

}  // namespace sorvi::media
