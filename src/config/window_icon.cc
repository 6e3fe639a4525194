/*
 * Computes the icon pixel by pixel from signed distances to two shapes, a rounded tile that sets
 * the alpha and a white ring blended over a vertical colour gradient. The result is drawn on the
 * first request and kept.
 */
#include "config/window_icon.h"

#include <algorithm>
#include <cmath>

namespace sorvi::config {

namespace {

// Coverage of a shape edge at signed distance `d` (negative inside), over one pixel.
double coverage(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

WindowIcon draw_icon() {
  WindowIcon pixels{};
  constexpr double kHalf = kWindowIconSize / 2.0;
  constexpr double kCorner = 7.0;
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      const double px = x + 0.5 - kHalf;
      const double py = y + 0.5 - kHalf;
      // Rounded square tile.
      const double qx = std::max(std::abs(px) - (kHalf - kCorner), 0.0);
      const double qy = std::max(std::abs(py) - (kHalf - kCorner), 0.0);
      // Distance past the inner square of half-width 9, less the corner radius: the corner pixel
      // has hypot(6.5, 6.5) - 7, about 2.2, so it is fully transparent.
      const double tile = coverage(std::hypot(qx, qy) - kCorner);
      // Lens ring: radius 9, width 3.
      const double ring = coverage(std::abs(std::hypot(px, py) - 9.0) - 1.5);
      const double t = static_cast<double>(y) / (kWindowIconSize - 1);
      const double r = 20 + 20 * t, g = 184 - 60 * t, b = 166 - 40 * t;
      std::uint8_t* out = &pixels[(y * kWindowIconSize + x) * 4];
      out[0] = static_cast<std::uint8_t>(std::lround(r + (255 - r) * ring));
      out[1] = static_cast<std::uint8_t>(std::lround(g + (255 - g) * ring));
      out[2] = static_cast<std::uint8_t>(std::lround(b + (255 - b) * ring));
      // The colours are not multiplied by alpha.
      out[3] = static_cast<std::uint8_t>(std::lround(255 * tile));
    }
  }
  return pixels;
}

}  // namespace

const WindowIcon& default_window_icon() {
  static const WindowIcon icon = draw_icon();
  return icon;
}

}  // namespace sorvi::config
