#pragma once
// Small pictures cut out of a larger one: a rectangle of its pixels, made 8-bit RGB,
// stretched to an exact size with a triangle (bilinear) filter, encoded as JPEG. Used
// for the preview picture of each detected face. Safe from any thread.

#include <cstdint>
#include <string>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

// The JPEG bytes (no metadata) of `rect`, in the picture's pixels, resized to exactly
// width x height, the aspect ratio not kept. Preconditions: the rectangle is not empty
// and lies inside the picture's pixels; width and height are not 0. Fails with the
// image library's message.
Result<std::string> crop_to_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                 std::uint32_t height, int quality);

// The same, `rect` resized to `placement` on a black canvas of width x height: for a
// cut-out that reaches past the picture's edges, padded there rather than moved inside.
// Preconditions as above, and `placement` is not empty and lies inside the canvas.
Result<std::string> crop_into_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                   std::uint32_t height, PixelRect placement, int quality);

}  // namespace sorvi::media
