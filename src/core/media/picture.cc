/*
 * Builds pictures from raw samples and hands out their rows. Both factories end in the same
 * checks, and the private constructor keeps other code from skipping them, so the row arithmetic
 * can rely on a buffer that matches its dimensions.
 */
#include "core/media/picture.h"

#include <cassert>

namespace sorvi::media {

Result<Picture> Picture::from_samples(std::uint32_t pixel_width, std::uint32_t pixel_height,
                                      int bands, std::vector<std::uint8_t> samples) {
  return from_samples(pixel_width, pixel_height, bands, std::move(samples), pixel_width,
                      pixel_height);
}

Result<Picture> Picture::from_samples(std::uint32_t pixel_width, std::uint32_t pixel_height,
                                      int bands, std::vector<std::uint8_t> samples,
                                      std::uint32_t width, std::uint32_t height) {
  if (pixel_width == 0 || pixel_height == 0 || width == 0 || height == 0) {
    return fail("picture has no pixels");
  }
  if (bands != 1 && bands != 3) return fail("picture must have 1 or 3 bands, not {}", bands);
  // Widened before multiplying: 50000 x 50000 x 3 is 7.5 billion, too large for 32 bits.
  const std::uint64_t expected =
      std::uint64_t{pixel_width} * pixel_height * static_cast<std::uint64_t>(bands);
  if (samples.size() != expected) {
    return fail("picture of {}x{}x{} needs {} samples, got {}", pixel_width, pixel_height, bands,
                expected, samples.size());
  }
  Picture picture;
  picture.width_ = width;
  picture.height_ = height;
  picture.pixel_width_ = pixel_width;
  picture.pixel_height_ = pixel_height;
  picture.bands_ = bands;
  // The buffer is moved in, so the returned picture owns it without a copy of the samples.
  picture.samples_ = std::move(samples);
  return picture;
}

std::span<const std::uint8_t> Picture::row(std::uint32_t y) const {
  assert(y < pixel_height_);
  const std::size_t stride = std::size_t{pixel_width_} * static_cast<std::size_t>(bands_);
  // With 4 pixels of 3 bands the stride is 12, so row 2 starts at byte 24.
  return std::span(samples_).subspan(y * stride, stride);
}

}  // namespace sorvi::media
