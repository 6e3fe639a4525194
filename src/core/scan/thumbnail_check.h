#pragma once
// Whether a row's thumbnail is whole, told as cheaply as the row allows. Thumbnails are
// only ever written whole, by rename (derivative_cache.h), and a row keeps the size of
// its thumbnail file as indexing wrote it or as a scan last found it whole. A regular
// file of that very size at the thumbnail's path is taken for whole on its metadata
// alone, so a scan after a start asks the disk for no thumbnail's bytes. The one damage
// that passes is a thumbnail overwritten in place with other bytes of its exact size,
// which nothing here does. Without a recorded size, or when the file's size is another,
// the file's ends are read (thumbnail_file.h), and its size can then be recorded.
//
// Plain functions; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvi::scan {

class FolderStats;

// True when the file at `path` is a regular file of `recorded` bytes (links followed);
// false when no size is recorded or the file is anything else: then only
// whole_thumbnail_size can tell.
// With `folders`, the name is looked up in the folder it keeps open (folder_stats.h).
bool thumbnail_of_recorded_size(const std::filesystem::path& path,
                                std::optional<std::int64_t> recorded,
                                FolderStats* folders = nullptr);

// The size of the thumbnail at `path` when it is whole (media::is_whole_thumbnail_file),
// none when it is missing or damaged. Reads its first and last bytes.
std::optional<std::int64_t> whole_thumbnail_size(const std::filesystem::path& path);

// Whether the thumbnail is whole: by its recorded size, or else by its ends.
bool thumbnail_is_whole(const std::filesystem::path& path, std::optional<std::int64_t> recorded);

}  // namespace sorvi::scan
