/*
 * Reads a picture's size and EXIF, telling BMP by its first bytes rather than its name: a BMP is
 * sized from that prefix alone, other pictures by the image library's header loader.
 */
#include "core/media/image_info.h"

#include "core/media/bmp_decoder.h"
#include "core/media/picture_source.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {

Result<ImageInfo> read_image_info(const std::filesystem::path& path) {
  auto first = system::read_file_prefix(path, 32);
  if (!first) return std::unexpected(std::move(first.error()));
  if (looks_like_bmp(*first)) {
    // BMP carries no EXIF.
    const std::optional<PixelSize> size = bmp_size(*first);
    // Once the prefix looks like BMP, the image library is not tried.
    if (!size) return fail("broken BMP header");
    return ImageInfo{size->width, size->height, {}};
  }
  auto source = picture_source_from_file(path);
  if (!source) return std::unexpected(std::move(source.error()));
  auto header = load_picture_header(source->get());
  if (!header) return std::unexpected(std::move(header.error()));
  // Opens the path afresh; unreadable EXIF leaves fields absent without failing the call.
  return ImageInfo{static_cast<std::uint32_t>((*header)->Xsize),
                   static_cast<std::uint32_t>((*header)->Ysize), read_exif(path)};
}

}  // namespace sorvi::media
