/*
 * Keeps JPEG thumbnails on disk under names computed from the source path and size, so a lookup
 * needs no index. Both cache entry points compute the path, return it at once when a whole file is
 * there, and otherwise encode and write; they differ only in whether the picture must first be
 * decoded. Encoding and shrinking both resample through fitted_image, which keeps thumbnails and
 * in-memory derivatives alike.
 */
#include "core/media/derivative_cache.h"

#include <fmt/format.h>

#include <string>
#include <system_error>

#include "base/encoding.h"
#include "base/text.h"
#include "core/media/content_hash.h"
#include "core/media/fit_size.h"
#include "core/media/picture_decoder.h"
#include "core/media/picture_vips.h"
#include "core/media/thumbnail_file.h"
#include "core/media/vips_handles.h"
#include "core/system/atomic_file.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
// Not part of the file name: a new quality alone leaves derivatives already in the cache as they
// are.
constexpr int kJpegQuality = 75;
// Goes into each name, so raising it makes lookups pass over files written under the old number.
constexpr int kDerivativeFormat = 3;

}  // namespace

std::filesystem::path derivative_cache_path(const std::filesystem::path& source,
                                            const std::filesystem::path& folder,
                                            std::uint32_t size) {
  const std::string text = display_path(source);
  const std::string ending = fmt::format("_{}_o{}.jpg", size, kDerivativeFormat);
  std::string name = base64_url_nopad(text) + ending;
  // The ending counts towards the limit. At size 512 it takes 11 bytes, so a path of 183 bytes
  // gives 244 base64 characters and a name of exactly 255, which still fits; 184 bytes give 257
  // and switch to the hash.
  if (name.size() > kMaxFileNameBytes) name = "sha256~" + sha256_hex(text) + ending;
  return folder / name;
}

Status save_derivative(const Picture& picture, const std::filesystem::path& derivative,
                       const std::filesystem::path& folder, std::uint32_t size) {
  // Encoding comes first, so a picture that cannot be encoded creates neither folder nor file.
  auto jpeg = encode_derivative(picture, size);
  if (!jpeg) return std::unexpected(std::move(jpeg.error()));
  return write_derivative(*jpeg, derivative, folder);
}

Result<std::string> encode_derivative(const Picture& picture, std::uint32_t size) {
  auto image = fitted_image(picture, size);
  if (!image) return std::unexpected(std::move(image.error()));
  void* buffer = nullptr;
  std::size_t length = 0;
  // The options are variadic pairs of name and value; the closing nullptr tells libvips where they
  // end.
  if (vips_jpegsave_buffer(image->get(), &buffer, &length, "Q", kJpegQuality, "strip", TRUE,
                           nullptr) != 0) {
    return std::unexpected(vips_failure());
  }
  // libvips hands the buffer over to the caller; taking hold of it before the copy frees it even
  // if building the string throws.
  const GBuffer owned(buffer);
  return std::string(static_cast<const char*>(buffer), length);
}

Status write_derivative(std::string_view jpeg, const std::filesystem::path& derivative,
                        const std::filesystem::path& folder) {
  std::error_code ignored;  // a folder that cannot be made makes the write fail next
  std::filesystem::create_directories(folder, ignored);
  return system::write_file_atomically(derivative, jpeg);
}

Result<Picture> shrink_for_derivative(const Picture& picture, std::uint32_t size) {
  const PixelSize target = fit_inside(picture.width(), picture.height(), size);
  // The target comes from the full size but is compared with the pixels actually held, which may
  // be fewer. For a 4000 x 3000 picture at size 512 the target is 512 x 384: held as 500 x 375 it
  // is returned unchanged, held as 1000 x 750 it is resampled.
  if (target.width >= picture.pixel_width() && target.height >= picture.pixel_height()) {
    return picture;
  }
  auto image = fitted_image(picture, size);
  if (!image) return std::unexpected(std::move(image.error()));
  std::size_t length = 0;
  const GBuffer pixels(vips_image_write_to_memory(image->get(), &length));
  if (!pixels) return std::unexpected(vips_failure());
  const auto* first = static_cast<const std::uint8_t*>(pixels.get());
  // The samples must match the target sides and the picture's bands exactly, so fitted_image has
  // to arrive at the same sides as fit_inside.
  return Picture::from_samples(target.width, target.height, picture.bands(),
                               std::vector<std::uint8_t>(first, first + length), picture.width(),
                               picture.height());
}

Result<std::filesystem::path> get_or_create_derivative(const std::filesystem::path& source,
                                                       const std::filesystem::path& folder,
                                                       std::uint32_t size) {
  std::filesystem::path derivative = derivative_cache_path(source, folder, size);
  // Checked before decoding, so a hit succeeds even when the source can no longer be read.
  if (is_whole_thumbnail_file(derivative)) return derivative;
  auto picture = decode_oriented_image(source, size);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (auto saved = save_derivative(*picture, derivative, folder, size); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return derivative;
}

Result<std::filesystem::path> derivative_from_image(const Picture& picture,
                                                    const std::filesystem::path& source,
                                                    const std::filesystem::path& folder,
                                                    std::uint32_t size) {
  std::filesystem::path derivative = derivative_cache_path(source, folder, size);
  if (is_whole_thumbnail_file(derivative)) return derivative;
  if (auto saved = save_derivative(picture, derivative, folder, size); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return derivative;
}

}  // namespace sorvi::media
