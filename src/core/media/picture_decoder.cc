#include "core/media/picture_decoder.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/media/fit_size.h"
#include "core/media/picture_source.h"
#include "core/media/vips_handles.h"

namespace sorvi::media {
namespace {

enum class Orientation { kApply, kAsStored };

AppError open_failure(AppError cause) { return error_with_context("open image", std::move(cause)); }
AppError decode_failure(AppError cause) {
  return error_with_context("decode image", std::move(cause));
}

bool is_jpeg(VipsSource* source) {
  const char* loader = vips_foreign_find_load_source(source);
  // Sniffing may leave a message behind when nothing matches; the header load that
  // follows reports the failure properly.
  if (!loader) vips_error_clear();
  return loader && std::strcmp(loader, "VipsForeignLoadJpegSource") == 0;
}

// The largest JPEG shrink-on-load factor whose result still covers the picture fitted
// inside cover_size x cover_size. libjpeg rounds reduced sides up.
int jpeg_shrink_for(std::uint32_t width, std::uint32_t height, std::uint32_t cover_size) {
  const PixelSize needed = fit_inside(width, height, cover_size);
  for (int factor : {8, 4, 2}) {
    const std::uint32_t f = static_cast<std::uint32_t>(factor);
    if ((width + f - 1) / f >= needed.width && (height + f - 1) / f >= needed.height) {
      return factor;
    }
  }
  return 1;
}

// Turns any layout into 8-bit grey or 8-bit sRGB without alpha.
Result<VipsImagePtr> to_eight_bit(VipsImagePtr image) {
  if (vips_image_hasalpha(image.get())) {
    const int colour_bands = image->Bands - 1;
    auto opaque = vips_step([&](VipsImage** out) {
      return vips_extract_band(image.get(), out, 0, "n", colour_bands, nullptr);
    });
    if (!opaque) return opaque;
    image = std::move(*opaque);
  }
  const VipsInterpretation seen = vips_image_guess_interpretation(image.get());
  const bool grey =
      image->Bands < 3 || seen == VIPS_INTERPRETATION_B_W || seen == VIPS_INTERPRETATION_GREY16;
  const VipsInterpretation wanted = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  if (seen != wanted && vips_colourspace_issupported(image.get())) {
    auto converted = vips_step(
        [&](VipsImage** out) { return vips_colourspace(image.get(), out, wanted, nullptr); });
    if (!converted) return converted;
    image = std::move(*converted);
  }
  const int bands = grey ? 1 : 3;
  if (image->Bands != bands) {
    auto picked = vips_step([&](VipsImage** out) {
      return vips_extract_band(image.get(), out, 0, "n", bands, nullptr);
    });
    if (!picked) return picked;
    image = std::move(*picked);
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR) {
    auto cast = vips_step(
        [&](VipsImage** out) { return vips_cast(image.get(), out, VIPS_FORMAT_UCHAR, nullptr); });
    if (!cast) return cast;
    image = std::move(*cast);
  }
  return image;
}

// Runs the pipeline and writes its pixels straight into the picture's own samples.
Result<std::vector<std::uint8_t>> render(VipsImage* image) {
  const auto width = static_cast<std::size_t>(image->Xsize);
  const auto height = static_cast<std::size_t>(image->Ysize);
  std::vector<std::uint8_t> samples(width * height * static_cast<std::size_t>(image->Bands));
  VipsImagePtr target(vips_image_new_from_memory(samples.data(), samples.size(), image->Xsize,
                                                 image->Ysize, image->Bands, VIPS_FORMAT_UCHAR));
  if (!target || vips_image_write(image, target.get()) != 0) {
    return std::unexpected(vips_failure());
  }
  return samples;
}

Result<Picture> decode(VipsSource* source, std::uint32_t cover_size, Orientation orientation) {
  auto header = load_picture_header(source);
  if (!header) return std::unexpected(open_failure(std::move(header.error())));
  const auto stored_width = static_cast<std::uint32_t>((*header)->Xsize);
  const auto stored_height = static_cast<std::uint32_t>((*header)->Ysize);
  if (std::uint64_t{stored_width} * stored_height > kMaxDecodedPixels) {
    return std::unexpected(decode_failure(
        AppError::format("picture of {}x{} pixels is larger than the limit of {} pixels",
                         stored_width, stored_height, kMaxDecodedPixels)));
  }
  const int turn =
      orientation == Orientation::kApply ? vips_image_get_orientation(header->get()) : 1;
  const bool upright = turn < 2 || turn > 8;
  const bool sideways = !upright && turn >= 5;
  header->reset();

  // Pictures read top to bottom stream through; turning one needs it whole in memory.
  const VipsAccess access = upright ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
  const int shrink = is_jpeg(source) ? jpeg_shrink_for(stored_width, stored_height, cover_size) : 1;
  VipsImagePtr loaded(
      shrink > 1
          ? vips_image_new_from_source(source, "", "shrink", shrink, "access", access, nullptr)
          : vips_image_new_from_source(source, "", "access", access, nullptr));
  if (!loaded) return std::unexpected(open_failure(vips_failure()));

  auto pixels = to_eight_bit(std::move(loaded));
  if (!pixels) return std::unexpected(decode_failure(std::move(pixels.error())));
  if (!upright) {
    auto turned =
        vips_step([&](VipsImage** out) { return vips_autorot(pixels->get(), out, nullptr); });
    if (!turned) return std::unexpected(decode_failure(std::move(turned.error())));
    *pixels = std::move(*turned);
  }
  auto samples = render(pixels->get());
  if (!samples) return std::unexpected(decode_failure(std::move(samples.error())));

  const VipsImage* image = pixels->get();
  return Picture::from_samples(static_cast<std::uint32_t>(image->Xsize),
                               static_cast<std::uint32_t>(image->Ysize), image->Bands,
                               std::move(*samples), sideways ? stored_height : stored_width,
                               sideways ? stored_width : stored_height);
}

Result<Picture> decode_file(const std::filesystem::path& path, std::uint32_t cover_size,
                            Orientation orientation) {
  auto source = picture_source_from_file(path);
  if (!source) return std::unexpected(std::move(source.error()));
  return decode(source->get(), cover_size, orientation);
}

}  // namespace

Result<Picture> decode_oriented_image(const std::filesystem::path& path, std::uint32_t cover_size) {
  return decode_file(path, cover_size, Orientation::kApply);
}

Result<Picture> decode_oriented_image_bytes(std::string_view bytes, std::uint32_t cover_size) {
  const VipsSourcePtr source = picture_source_from_memory(bytes);
  return decode(source.get(), cover_size, Orientation::kApply);
}

Result<Picture> decode_image_as_stored(const std::filesystem::path& path,
                                       std::uint32_t cover_size) {
  return decode_file(path, cover_size, Orientation::kAsStored);
}

}  // namespace sorvi::media
