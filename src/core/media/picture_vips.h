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

// The picture scaled to fit inside size x size, aspect ratio kept, with libvips' linear
// resize; enlarged when smaller. The target comes from the picture's full size, so a
// picture shrunk while it was decoded gets the same size as a full one. Borrows the
// picture's samples like borrowed_image.
Result<VipsImagePtr> fitted_image(const Picture& picture, std::uint32_t size);

}  // namespace sorvi::media
