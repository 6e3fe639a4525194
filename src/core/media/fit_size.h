#pragma once
// The size a picture takes when scaled to fit inside a square box, aspect ratio kept:
// ratio = min(box / width, box / height); each side is the old side times the ratio,
// rounded to the nearest whole number (halves away from zero), and at least 1. Smaller
// pictures grow to the box. Internal to sorvi::media.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sorvi::media {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Preconditions: width and height are not 0.
inline PixelSize fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t box) {
  const double ratio =
      std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
  const auto side = [ratio](std::uint32_t length) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(length * ratio)));
  };
  return {side(width), side(height)};
}

// The largest JPEG shrink-on-load factor (8, 4 or 2; else 1) whose result still covers
// the picture fitted inside cover_size x cover_size, as the decoders ask libjpeg for it.
// Preconditions: width and height are not 0.
inline int jpeg_shrink_for(std::uint32_t width, std::uint32_t height, std::uint32_t cover_size) {
  const PixelSize needed = fit_inside(width, height, cover_size);
  for (int factor : {8, 4, 2}) {
    const auto f = static_cast<std::uint32_t>(factor);
    if ((width + f - 1) / f >= needed.width && (height + f - 1) / f >= needed.height) {
      return factor;
    }
  }
  return 1;
}

}  // namespace sorvi::media
