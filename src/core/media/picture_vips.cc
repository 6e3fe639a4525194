#include "core/media/picture_vips.h"

namespace sorvi::media {

Result<VipsImagePtr> borrowed_image(const Picture& picture) {
  const std::span<const std::uint8_t> samples = picture.samples();
  VipsImagePtr wrapped(vips_image_new_from_memory(
      samples.data(), samples.size(), static_cast<int>(picture.pixel_width()),
      static_cast<int>(picture.pixel_height()), picture.bands(), VIPS_FORMAT_UCHAR));
  if (!wrapped) return std::unexpected(vips_failure());
  const VipsInterpretation interpretation =
      picture.bands() == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  return vips_step([&](VipsImage** out) {
    return vips_copy(wrapped.get(), out, "interpretation", interpretation, nullptr);
  });
}

}  // namespace sorvi::media
