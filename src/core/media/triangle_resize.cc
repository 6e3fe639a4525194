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

// Sums of non-negative weights times samples are never negative, so adding one half and
// truncating rounds halves away from zero.
std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::min(value + 0.5f, 255.0f));
}

// acc[i] += weight * src[i]. The restrict qualifiers tell the compiler that the byte
// samples do not alias the sums, so the loop vectorises.
void accumulate(float* __restrict acc, const std::uint8_t* __restrict src, std::size_t n,
                float weight) {
  for (std::size_t i = 0; i < n; ++i) acc[i] += weight * static_cast<float>(src[i]);
}

std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return to_byte(0.2126f * r + 0.7152f * g + 0.0722f * b);
}

// What resizing to the picture's own size gives: every filter's weights are then 0, 1, 0.
std::vector<std::uint8_t> grey_of(const Picture& picture) {
  const std::span<const std::uint8_t> samples = picture.samples();
  if (picture.bands() == 1) return {samples.begin(), samples.end()};
  std::vector<std::uint8_t> grey(samples.size() / 3);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    grey[i] = luma(samples[3 * i], samples[3 * i + 1], samples[3 * i + 2]);
  }
  return grey;
}

}  // namespace

std::vector<std::uint8_t> resize_to_grey(const Picture& picture, std::uint32_t width,
                                         std::uint32_t height) {
  assert(width > 0 && height > 0);
  if (width == picture.pixel_width() && height == picture.pixel_height()) return grey_of(picture);
  const auto bands = static_cast<std::size_t>(picture.bands());
  const std::size_t in_row = std::size_t{picture.pixel_width()} * bands;
  const Taps rows = make_taps(picture.pixel_height(), height);
  const Taps columns = make_taps(picture.pixel_width(), width);

  // One output row at a time: the weighted sum of whole source rows first (a
  // contiguous loop that vectorises), then across that row. The row buffer stays in
  // cache.
  std::vector<float> line(in_row);
  std::vector<std::uint8_t> grey(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0.0f);
    const float* row_weights = &rows.weights[y * rows.stride];
    for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
      accumulate(line.data(), picture.row(rows.first[y] + k).data(), in_row, row_weights[k]);
    }
    std::uint8_t* out = &grey[std::size_t{y} * width];
    for (std::uint32_t x = 0; x < width; ++x) {
      const float* weights = &columns.weights[x * columns.stride];
      const float* src = line.data() + std::size_t{columns.first[x]} * bands;
      const std::uint32_t taps = columns.count[x];
      if (bands == 1) {
        float sum = 0;
        for (std::uint32_t k = 0; k < taps; ++k) sum += weights[k] * src[k];
        out[x] = to_byte(sum);
      } else {
        float r = 0, g = 0, b = 0;
        for (std::uint32_t k = 0; k < taps; ++k, src += 3) {
          r += weights[k] * src[0];
          g += weights[k] * src[1];
          b += weights[k] * src[2];
        }
        out[x] = luma(to_byte(r), to_byte(g), to_byte(b));
      }
    }
  }
  return grey;
}

std::vector<std::uint8_t> resize_area_to_rgb(const Picture& picture, std::uint32_t x,
                                             std::uint32_t y, std::uint32_t rect_width,
                                             std::uint32_t rect_height, std::uint32_t width,
                                             std::uint32_t height) {
  assert(width > 0 && height > 0 && rect_width > 0 && rect_height > 0);
  assert(std::uint64_t{x} + rect_width <= picture.pixel_width());
  assert(std::uint64_t{y} + rect_height <= picture.pixel_height());
  const auto bands = static_cast<std::size_t>(picture.bands());
  const std::size_t in_row = std::size_t{rect_width} * bands;
  const Taps rows = make_taps(rect_height, height);
  const Taps columns = make_taps(rect_width, width);

  // As resize_to_grey: whole rows of the rectangle first, then across.
  std::vector<float> line(in_row);
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::uint32_t out_y = 0; out_y < height; ++out_y) {
    std::fill(line.begin(), line.end(), 0.0f);
    const float* row_weights = &rows.weights[out_y * rows.stride];
    for (std::uint32_t k = 0; k < rows.count[out_y]; ++k) {
      const std::uint8_t* source = picture.row(y + rows.first[out_y] + k).data() + x * bands;
      accumulate(line.data(), source, in_row, row_weights[k]);
    }
    std::uint8_t* out = &rgb[std::size_t{out_y} * width * 3];
    for (std::uint32_t out_x = 0; out_x < width; ++out_x, out += 3) {
      const float* weights = &columns.weights[out_x * columns.stride];
      const float* src = line.data() + std::size_t{columns.first[out_x]} * bands;
      const std::uint32_t taps = columns.count[out_x];
      if (bands == 1) {
        float sum = 0;
        for (std::uint32_t k = 0; k < taps; ++k) sum += weights[k] * src[k];
        out[0] = out[1] = out[2] = to_byte(sum);
      } else {
        float r = 0, g = 0, b = 0;
        for (std::uint32_t k = 0; k < taps; ++k, src += 3) {
          r += weights[k] * src[0];
          g += weights[k] * src[1];
          b += weights[k] * src[2];
        }
        out[0] = to_byte(r);
        out[1] = to_byte(g);
        out[2] = to_byte(b);
      }
    }
  }
  return rgb;
}

}  // namespace sorvi::media
