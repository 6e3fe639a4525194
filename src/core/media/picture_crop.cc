/*
 * Cuts a rectangle out of a decoded picture, resamples it to the placement's size and encodes the
 * result as a JPEG held in a string. When the placement is smaller than the output, the resampled
 * pixels are first copied onto a black canvas. Resampling is done in memory, and libvips only
 * encodes.
 */
#include "core/media/picture_crop.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/media/media_runtime.h"
#include "core/media/triangle_resize.h"
#include "core/media/vips_handles.h"

namespace sorvi::media {
namespace {

// The vips image borrows the pixels of `rgb` without copying them, so the vector must stay alive
// and unchanged until the save has run.
Result<std::string> rgb_to_jpeg(std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                std::uint32_t height, int quality) {
  ensure_media_runtime();
  const VipsImagePtr wrapped(
      vips_image_new_from_memory(rgb.data(), rgb.size(), static_cast<int>(width),
                                 static_cast<int>(height), 3, VIPS_FORMAT_UCHAR));
  if (!wrapped) return std::unexpected(vips_failure());
  Result<VipsImagePtr> sized = vips_step([&](VipsImage** out) {
    // The copy only relabels the three bands as sRGB; pixels are not read until the save pulls
    // them through.
    return vips_copy(wrapped.get(), out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (!sized) return std::unexpected(std::move(sized.error()));
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(sized->get(), &buffer, &length, "Q", quality, "strip", TRUE, nullptr) !=
      0) {
    return std::unexpected(vips_failure());
  }
  // The encoder allocated this buffer, so it is owned from here on and freed after the string has
  // taken its copy, even if building the string throws.
  const GBuffer owned(buffer);
  return std::string(static_cast<const char*>(buffer), length);
}

}  // namespace

Result<std::string> crop_to_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                 std::uint32_t height, int quality) {
  // A placement covering the whole output means no canvas is needed.
  return crop_into_jpeg(picture, rect, width, height, {0, 0, width, height}, quality);
}

Result<std::string> crop_into_jpeg(const Picture& picture, PixelRect rect, std::uint32_t width,
                                   std::uint32_t height, PixelRect placement, int quality) {
  assert(rect.width > 0 && rect.height > 0 && width > 0 && height > 0);
  assert(std::uint64_t{rect.x} + rect.width <= picture.pixel_width());
  assert(std::uint64_t{rect.y} + rect.height <= picture.pixel_height());
  assert(placement.width > 0 && placement.height > 0);
  assert(std::uint64_t{placement.x} + placement.width <= width);
  assert(std::uint64_t{placement.y} + placement.height <= height);
  // Resampled here rather than by the image library: for a picture this small its
  // pipeline costs several times the work, and a picture with many faces pays it per
  // face.
  std::vector<std::uint8_t> placed = resize_area_to_rgb(picture, rect.x, rect.y, rect.width,
                                                        rect.height, placement.width,
                                                        placement.height);
  if (placement.width == width && placement.height == height) {
    return rgb_to_jpeg(placed, width, height, quality);
  }
  // Zero filled, so whatever the placement leaves uncovered stays black.
  std::vector<std::uint8_t> canvas(std::size_t{width} * height * 3, 0);
  const std::size_t row_bytes = std::size_t{placement.width} * 3;
  for (std::uint32_t y = 0; y < placement.height; ++y) {
    // The canvas rows are wider than the placed ones, so each row is copied on its own. On a
    // canvas 100 wide with the placement at (10, 5), row 2 starts at ((5 + 2) * 100 + 10) * 3 =
    // 2130.
    std::copy_n(placed.begin() + static_cast<std::ptrdiff_t>(y * row_bytes), row_bytes,
                canvas.begin() + static_cast<std::ptrdiff_t>(
                                     ((std::size_t{placement.y} + y) * width + placement.x) * 3));
  }
  return rgb_to_jpeg(canvas, width, height, quality);
}

}  // namespace sorvi::media
