#include "core/media/picture_crop.h"

#include <cassert>
#include <vector>

#include "core/media/media_runtime.h"
#include "core/media/triangle_resize.h"
#include "core/media/vips_handles.h"

namespace sorvi::media {

Result<std::string> crop_to_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                 std::uint32_t height, int quality) {
  assert(rect.width > 0 && rect.height > 0 && width > 0 && height > 0);
  assert(std::uint64_t{rect.x} + rect.width <= picture.pixel_width());
  assert(std::uint64_t{rect.y} + rect.height <= picture.pixel_height());
  // Resampled here rather than by the image library: for a picture this small its
  // pipeline costs several times the work, and a picture with many faces pays it per
  // face.
  std::vector<std::uint8_t> rgb =
      resize_area_to_rgb(picture, rect.x, rect.y, rect.width, rect.height, width, height);
  ensure_media_runtime();
  const VipsImagePtr wrapped(
      vips_image_new_from_memory(rgb.data(), rgb.size(), static_cast<int>(width),
                                 static_cast<int>(height), 3, VIPS_FORMAT_UCHAR));
  if (!wrapped) return std::unexpected(vips_failure());
  Result<VipsImagePtr> sized = vips_step([&](VipsImage** out) {
    return vips_copy(wrapped.get(), out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (!sized) return std::unexpected(std::move(sized.error()));
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(sized->get(), &buffer, &length, "Q", quality, "strip", TRUE, nullptr) !=
      0) {
    return std::unexpected(vips_failure());
  }
  const GBuffer owned(buffer);
  return std::string(static_cast<const char*>(buffer), length);
}

}  // namespace sorvi::media
