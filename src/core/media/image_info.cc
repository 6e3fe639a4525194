#include "core/media/image_info.h"

#include "core/media/picture_source.h"

namespace sorvi::media {

Result<ImageInfo> read_image_info(const std::filesystem::path& path) {
  auto source = picture_source_from_file(path);
  if (!source) return std::unexpected(std::move(source.error()));
  auto header = load_picture_header(source->get());
  if (!header) return std::unexpected(std::move(header.error()));
  return ImageInfo{static_cast<std::uint32_t>((*header)->Xsize),
                   static_cast<std::uint32_t>((*header)->Ysize), read_exif(path)};
}

}  // namespace sorvi::media
