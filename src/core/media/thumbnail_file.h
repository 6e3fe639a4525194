#pragma once
// What a thumbnail file must be before anything decodes it: a regular file of at most
// kThumbnailFileLimit bytes holding one whole JPEG, that is, starting with the
// start-of-image marker (FF D8) and ending with the end-of-image marker (FF D9), as
// every derivative written here does (derivative_cache.h). A thumbnail emptied, cut
// short (a full disk, a copy broken off), overwritten with other bytes, or replaced by
// a FIFO or a device is damaged: it is not decoded, gives no look, is a cache miss, and
// the next scan makes it again from the picture.
//
// Plain functions; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::media {

// Far above any thumbnail of ours (a 512-pixel JPEG takes tens of kilobytes).
inline constexpr std::uint64_t kThumbnailFileLimit = 8u << 20;

// Whether `bytes` are framed as one whole JPEG.
bool is_whole_jpeg(std::string_view bytes);

// Whether the file at `path` is a whole thumbnail as above. Reads its type and size and
// its first and last two bytes only, so a scan can ask it of every row.
bool is_whole_thumbnail_file(const std::filesystem::path& path);

// The bytes of the thumbnail at `path`. Fails with the system's error, "not a regular
// file", the size limit's message, or "not a whole JPEG" for a damaged one.
Result<std::string> read_thumbnail_file(const std::filesystem::path& path);

}  // namespace sorvi::media
