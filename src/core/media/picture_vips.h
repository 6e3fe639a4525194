#pragma once
// A Picture seen as a libvips image, for the operations that crop, scale and encode it.
// Internal to sorvi::media; include only from .cc files.

#include "base/app_error.h"
#include "core/media/picture.h"
#include "core/media/vips_handles.h"

namespace sorvi::media {

// The picture's samples as a libvips image (grey or sRGB); it borrows them, so it must
// not outlive `picture`.
Result<VipsImagePtr> borrowed_image(const Picture& picture);

}  // namespace sorvi::media
