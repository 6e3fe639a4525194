#pragma once
// Everything indexing learns from a photo's bytes, with the file read from disk once:
// the same bytes feed the content hash, the EXIF reader, the XMP place search and the
// decoder. Safe from any thread.
//
// Memory stays bounded however many threads read at once: the bytes of a file held in
// memory are reserved from the file-bytes budget first (a file waits for room), and
// files larger than kReadOnceLimit are never held: each step then reads the file
// itself (the hash streams it, EXIF and XMP read its start, the decoder streams its
// rows). Decoded pixels are bounded by the decoder (picture_decoder.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "core/media/exif_reader.h"
#include "core/media/picture.h"
#include "core/media/picture_decoder.h"
#include "core/media/xmp_place.h"

namespace sorvi::media {

inline constexpr std::uint64_t kReadOnceLimit = 32ull << 20;  // 32 MiB

struct PhotoReading {
  // SHA-256 of the content; absent when the file could not be read.
  std::optional<std::string> file_hash;
  // Empty when the file holds none (or could not be read).
  ExifInfo exif;
  XmpPlace place;
  // The upright picture, decoded to cover `cover_size`; or why it could not be
  // (the failures of decode_oriented_image).
  Result<Picture> picture;
};

PhotoReading read_photo(const std::filesystem::path& path,
                        std::uint32_t cover_size = kThumbnailSize);

}  // namespace sorvi::media
