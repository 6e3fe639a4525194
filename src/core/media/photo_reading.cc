#include "core/media/photo_reading.h"

#include <sys/stat.h>

#include "core/media/content_hash.h"
#include "core/media/file_bytes.h"

namespace sorvi::media {
namespace {

bool fits_in_memory(const std::filesystem::path& path) {
  struct stat info{};
  // A file that cannot be examined is read the usual way, which reports why.
  return ::stat(path.c_str(), &info) != 0 ||
         static_cast<std::uint64_t>(info.st_size) <= kReadOnceLimit;
}

PhotoReading read_in_steps(const std::filesystem::path& path, std::uint32_t cover_size) {
  auto hash = sha256_file_hex(path);
  return PhotoReading{hash ? std::optional(std::move(*hash)) : std::nullopt, read_exif(path),
                      read_xmp_place(path), decode_oriented_image(path, cover_size)};
}

}  // namespace

PhotoReading read_photo(const std::filesystem::path& path, std::uint32_t cover_size) {
  if (!fits_in_memory(path)) return read_in_steps(path, cover_size);
  auto bytes = read_file_bytes(path);
  if (!bytes) return PhotoReading{std::nullopt, {}, {}, std::unexpected(std::move(bytes.error()))};
  return PhotoReading{sha256_hex(*bytes), read_exif_bytes(*bytes), find_xmp_place(*bytes),
                      decode_oriented_image_bytes(*bytes, cover_size)};
}

}  // namespace sorvi::media
