/*
 * Both file readers end in the same framing test: one passes it just the file's first and last two
 * bytes joined together, the other the whole contents.
 */
#include "core/media/thumbnail_file.h"

#include <unistd.h>

#include <array>

#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

constexpr std::string_view kStartOfImage = "\xFF\xD8";
constexpr std::string_view kEndOfImage = "\xFF\xD9";

}  // namespace

bool is_whole_jpeg(std::string_view bytes) {
  // Four bytes at least, so the two markers are two and not one read twice.
  return bytes.size() >= kStartOfImage.size() + kEndOfImage.size() &&
         bytes.starts_with(kStartOfImage) && bytes.ends_with(kEndOfImage);
}

bool is_whole_thumbnail_file(const std::filesystem::path& path) {
  Result<system::FileDescriptor> file = system::open_for_reading(path);
  if (!file) return false;
  Result<std::uint64_t> size = system::file_size(file->get());
  // Under 4 bytes the two reads below would overlap, and under 2 the offset *size - 2 would wrap
  // around.
  if (!size || *size < 4 || *size > kThumbnailFileLimit) return false;
  std::array<char, 4> ends{};
  if (::pread(file->get(), ends.data(), 2, 0) != 2) return false;
  // In a 1000-byte file this reads offsets 998 and 999; if the file has shrunk since its size was
  // taken, the short read counts as not whole.
  if (::pread(file->get(), ends.data() + 2, 2, static_cast<off_t>(*size - 2)) != 2) return false;
  return is_whole_jpeg(std::string_view(ends.data(), ends.size()));
}

Result<std::string> read_thumbnail_file(const std::filesystem::path& path) {
  Result<std::string> bytes = system::read_small_file(path, kThumbnailFileLimit);
  if (!bytes) return bytes;
  if (!is_whole_jpeg(*bytes)) return fail("not a whole JPEG");
  return bytes;
}

}  // namespace sorvi::media
