#pragma once
// A picture's pixel size, read from its header without decoding the pixels, together
// with its EXIF. Used for the first frames of videos and by face indexing. Safe from
// any thread.

#include <cstdint>
#include <filesystem>

#include "base/app_error.h"
#include "core/media/exif_reader.h"

namespace sorvi::media {

struct ImageInfo {
  std::uint32_t width = 0;  // as stored, orientation not applied
  std::uint32_t height = 0;
  ExifInfo exif;
};

// Fails with the operating system's error when the file cannot be opened or read, or
// with the image library's message (no context) when its content is no picture this
// library reads.
Result<ImageInfo> read_image_info(const std::filesystem::path& path);

}  // namespace sorvi::media
