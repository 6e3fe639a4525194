/*
 * Turns a path or a block of bytes into a libvips source and opens an image on one, handing each
 * failure back as an error. Both ways of making a source start the media runtime first;
 * load_picture_header does not, and counts on its source for that.
 */
#include "core/media/picture_source.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/media/media_runtime.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {

Result<VipsSourcePtr> picture_source_from_file(const std::filesystem::path& path) {
  ensure_media_runtime();
  auto file = system::open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::array<char, 16> first{};
  // A duplicated descriptor shares its file position with ours. pread leaves that at the start,
  // where read would move it on.
  const ssize_t got = ::pread(file->get(), first.data(), first.size(), 0);
  if (got < 0) return fail_errno(errno);
  if (got == 0) return fail("empty file");
  // libvips keeps a duplicate of the descriptor; ours closes on return.
  VipsSourcePtr source(vips_source_new_from_descriptor(file->get()));
  if (!source) return std::unexpected(vips_failure());
  return source;
}

Result<VipsSourcePtr> picture_source_from_memory(std::string_view bytes) {
  ensure_media_runtime();
  if (bytes.empty()) return fail("no bytes");
  VipsSourcePtr source(vips_source_new_from_memory(bytes.data(), bytes.size()));
  if (!source) return std::unexpected(vips_failure());
  return source;
}

Result<VipsImagePtr> load_picture_header(VipsSource* source) {
  VipsImagePtr image(vips_image_new_from_source(source, "", nullptr));
  if (!image) return std::unexpected(vips_failure());
  return image;
}

}  // namespace sorvi::media
