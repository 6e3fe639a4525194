#pragma once
// The exact-size resampling behind the difference hash, the blur score and the face
// previews: a separable triangle (bilinear) filter whose reach widens with the
// reduction, so every source pixel counts when a picture shrinks a lot; for the hash
// and the score followed by the luma conversion 0.2126 R + 0.7152 G + 0.0722 B.
// Internal to sorvi::media.

#include <cstdint>
#include <vector>

#include "core/media/picture.h"

namespace sorvi::media {

// The picture's pixels resized to exactly width x height (aspect ratio ignored), each
// channel rounded to 8 bits, then turned to 8-bit grey; row after row. A grey picture
// keeps its values. Preconditions: width and height are not 0.
std::vector<std::uint8_t> resize_to_grey(const Picture& picture, std::uint32_t width,
                                         std::uint32_t height);

// The pixels of the rectangle at (x, y) of rect_width x rect_height resized to exactly
// width x height, as 8-bit RGB (a grey picture's value in all three); row after row.
// Preconditions: no size is 0 and the rectangle lies inside the picture's pixels.
std::vector<std::uint8_t> resize_area_to_rgb(const Picture& picture, std::uint32_t x,
                                             std::uint32_t y, std::uint32_t rect_width,
                                             std::uint32_t rect_height, std::uint32_t width,
                                             std::uint32_t height);

}  // namespace sorvi::media
