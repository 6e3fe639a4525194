#pragma once
// The default window icon: 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
// Drawn from code (a rounded teal tile with a lens ring), so no image file is needed.

#include <array>
#include <cstdint>

namespace sorvi::config {

inline constexpr int kWindowIconSize = 32;
using WindowIcon = std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4>;

// The same pixels on every call; safe from any thread.
const WindowIcon& default_window_icon();

}  // namespace sorvi::config
