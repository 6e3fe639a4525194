#include "core/media/photo_reading.h"

#include <sys/stat.h>

#include "base/path_text.h"
#include "core/media/content_hash.h"
#include "core/media/memory_budget.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

// The size of a file small enough to hold whole; none for a larger one. A file that
// cannot be examined counts as empty: reading it reports why.
std::optional<std::uint64_t> size_to_hold(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(os_path(path).c_str(), &info) != 0) return 0;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kReadOnceLimit) return std::nullopt;
  return size;
}

PhotoReading read_in_steps(const std::filesystem::path& path, std::uint32_t cover_size) {
  auto hash = sha256_file_hex(path);
  return PhotoReading{hash ? std::optional(std::move(*hash)) : std::nullopt, read_exif(path),
                      read_xmp_place(path), decode_oriented_image(path, cover_size)};
}

}  // namespace

PhotoReading read_photo(const std::filesystem::path& path, std::uint32_t cover_size) {
  const std::optional<std::uint64_t> size = size_to_hold(path);
  if (!size) return read_in_steps(path, cover_size);
  // Held until the bytes are dropped on return; a file that grew meanwhile is held all
  // the same, a little beyond its reservation.
  const MemoryBudget::Reservation held = file_bytes_budget().reserve(*size);
  auto bytes = system::read_file_bytes(path);
  if (!bytes) return PhotoReading{std::nullopt, {}, {}, std::unexpected(std::move(bytes.error()))};
  return PhotoReading{sha256_hex(*bytes), read_exif_bytes(*bytes), find_xmp_place(*bytes),
                      decode_oriented_image_bytes(*bytes, cover_size)};
}

}  // namespace sorvi::media
