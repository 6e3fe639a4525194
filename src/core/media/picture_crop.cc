#include "core/media/picture_crop.h"

#include <cassert>

#include "core/media/picture_vips.h"

namespace sorvi::media {

Result<std::string> crop_to_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                 std::uint32_t height, int quality) {
  assert(rect.width > 0 && rect.height > 0 && width > 0 && height > 0);
  assert(std::uint64_t{rect.x} + rect.width <= picture.pixel_width());
  assert(std::uint64_t{rect.y} + rect.height <= picture.pixel_height());
  Result<VipsImagePtr> image = borrowed_image(picture);
  if (!image) return std::unexpected(std::move(image.error()));
  Result<VipsImagePtr> cut = vips_step([&](VipsImage** out) {
    return vips_extract_area(image->get(), out, static_cast<int>(rect.x), static_cast<int>(rect.y),
                             static_cast<int>(rect.width), static_cast<int>(rect.height), nullptr);
  });
  if (!cut) return std::unexpected(std::move(cut.error()));
  if (picture.bands() != 3) {
    Result<VipsImagePtr> coloured = vips_step([&](VipsImage** out) {
      return vips_colourspace(cut->get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
    });
    if (!coloured) return std::unexpected(std::move(coloured.error()));
    *cut = std::move(*coloured);
  }
  // The scales are chosen so that each side rounds to exactly the size asked for.
  Result<VipsImagePtr> sized = vips_step([&](VipsImage** out) {
    return vips_resize(cut->get(), out, static_cast<double>(width) / rect.width, "vscale",
                       static_cast<double>(height) / rect.height, "kernel", VIPS_KERNEL_LINEAR,
                       nullptr);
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
