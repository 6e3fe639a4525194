/*
 * Reduces a picture to 64 comparisons between horizontal neighbours in a tiny grey copy; the file
 * version only decodes first.
 */
#include "core/media/difference_hash.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/media/picture_decoder.h"
#include "core/media/triangle_resize.h"

namespace sorvi::media {

std::string dhash_hex(const Picture& picture) {
  // Nine columns give eight neighbour pairs a row, so eight rows fill the 64 bits exactly.
  constexpr std::uint32_t kColumns = 9;
  constexpr std::uint32_t kRows = 8;
  const std::vector<std::uint8_t> grey = resize_to_grey(picture, kColumns, kRows);
  std::uint64_t hash = 0;
  for (std::uint32_t y = 0; y < kRows; ++y) {
    for (std::uint32_t x = 0; x + 1 < kColumns; ++x) {
      const std::uint8_t here = grey[y * kColumns + x];
      const std::uint8_t right = grey[y * kColumns + x + 1];
      // The 64-bit one matters because shifts reach 63. A darker right neighbour at x = 2, y = 1
      // sets bit 10, which alone prints as 0000000000000400.
      if (right < here) hash |= std::uint64_t{1} << (8 * y + x);
    }
  }
  return fmt::format("{:016x}", hash);
}

Result<std::string> dhash_file_hex(const std::filesystem::path& path) {
  auto picture = decode_image_as_stored(path);
  if (!picture) return std::unexpected(std::move(picture.error()));
  return dhash_hex(*picture);
}

}  // namespace sorvi::media
