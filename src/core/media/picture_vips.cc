/*
 * Wraps a picture's samples as a libvips image without copying them, and scales that image to a
 * wanted size. Scaling builds on the wrapped image, so its result reads the picture's memory too.
 */
#include "core/media/picture_vips.h"

#include "core/media/fit_size.h"

namespace sorvi::media {

Result<VipsImagePtr> borrowed_image(const Picture& picture) {
  const std::span<const std::uint8_t> samples = picture.samples();
  VipsImagePtr wrapped(vips_image_new_from_memory(
      samples.data(), samples.size(), static_cast<int>(picture.pixel_width()),
      static_cast<int>(picture.pixel_height()), picture.bands(), VIPS_FORMAT_UCHAR));
  if (!wrapped) return std::unexpected(vips_failure());
  const VipsInterpretation interpretation =
      picture.bands() == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  // The copy carries the interpretation tag and keeps its own reference to `wrapped`, which can
  // therefore be released on return.
  return vips_step([&](VipsImage** out) {
    return vips_copy(wrapped.get(), out, "interpretation", interpretation, nullptr);
  });
}

Result<VipsImagePtr> fitted_image(const Picture& picture, std::uint32_t size) {
  auto image = borrowed_image(picture);
  if (!image) return image;
  const PixelSize target = fit_inside(picture.width(), picture.height(), size);
  if (target.width == picture.pixel_width() && target.height == picture.pixel_height()) {
    return image;
  }
  // The target comes from the full size but the factors from the pixels held: 4000x3000 held as
  // 1000x750 and fitted to 512 gives 512x384, a factor of 0.512 each way.
  const double across = static_cast<double>(target.width) / picture.pixel_width();
  const double down = static_cast<double>(target.height) / picture.pixel_height();
  return vips_step([&](VipsImage** out) {
    return vips_resize(image->get(), out, across, "vscale", down, "kernel", VIPS_KERNEL_LINEAR,
                       nullptr);
  });
}

}  // namespace sorvi::media
