#pragma once
// Where libvips reads a picture from: an open file or bytes in memory. Internal to
// sorvi::media; include only from .cc files.

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/app_error.h"
#include "core/media/vips_handles.h"

namespace sorvi::media {

using VipsSourcePtr = std::unique_ptr<VipsSource, GObjectUnref>;

// Nothing empty ever reaches libvips: this build of it maps a file to read its
// content, fails to map an empty one, and then aborts the whole process on an
// assertion instead of reporting a failure.

// Opens the file and reads its first bytes, so an unreadable file fails with the
// operating system's error (no context) before libvips sees it; a file that is not a
// regular one (file_bytes.h) or is empty fails here too.
Result<VipsSourcePtr> picture_source_from_file(const std::filesystem::path& path);

// A source over borrowed bytes, which must outlive every image loaded from it. Fails
// for no bytes.
Result<VipsSourcePtr> picture_source_from_memory(std::string_view bytes);

// The loader's view of the picture: its header is read, its pixels are not. Fails with
// the library's message when no allowed loader recognises the content or the header is
// broken.
Result<VipsImagePtr> load_picture_header(VipsSource* source);

}  // namespace sorvi::media
