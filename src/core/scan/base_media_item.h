#pragma once
// The base record of a media file: what the file system alone tells about it. The scan
// seeds new rows with it, and indexing starts from it. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "records/media_item.h"

namespace sorvi::scan {

// A file's modification time (whole seconds since 1970) as the catalogue keeps it:
// RFC 3339 in UTC with "+00:00" (2024-05-01T10:20:30+00:00). None before 1970; the empty
// text past the year 9999, which the form cannot hold.
std::optional<std::string> file_time_text(std::int64_t unix_seconds);

// Reads the file's metadata (links followed) and fills file_path and file_name (the
// path's text and its last component's, or "" without one), file_size, media_type
// (media_kind_for_path, "photo" when the extension has none), modified_at and, as a
// stand-in until the photo's own capture time is read, captured_at (both the file
// time text), and capture_kind "camera"; nothing else.
//
// Fails with the operating system's error, no context, when the metadata cannot be
// read; with "path is not valid UTF-8" for a path whose text would need replacement
// characters, and with "path contains a NUL character" for one the system would read
// only up to that NUL, so that no row is ever keyed by a mangled path.
Result<MediaItem> base_media_item_for_path(const std::filesystem::path& path);

// The base record with the device (file system) that holds the file, from the same
// reading of its metadata; fails as base_media_item_for_path does.
struct BaseRecord {
  MediaItem item;
  std::uint64_t device = 0;
};
Result<BaseRecord> base_record_for_path(const std::filesystem::path& path);

// What one reading of a file's metadata (links followed) tells the scan: all a rescan
// compares with the file's row, without building the record.
struct FileStat {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // whole seconds since 1970
  std::uint64_t device = 0;
};

class FolderStats;

// Fails as base_media_item_for_path does. With `folders`, the file's name is looked up in
// the folder it keeps open (folder_stats.h).
Result<FileStat> stat_file(const std::filesystem::path& path, FolderStats* folders = nullptr);

// One reading of a file's metadata as stat_file makes it, its failure kept as the
// system's error number alone: what a scan keeps for every file of a library.
struct FileStatReading {
  FileStat stat;
  int error = kNotRead;  // 0 when read, else the system's error number or one below

  static constexpr int kNotRead = -1;
  static constexpr int kNulInPath = -2;

  explicit operator bool() const { return error == 0; }
  const FileStat* operator->() const { return &stat; }
  const FileStat& operator*() const { return stat; }
  // The failure as stat_file gives it.
  AppError failure() const;
};
FileStatReading read_file_stat(const std::filesystem::path& path, FolderStats* folders);

// The base record of the file at `path` from its metadata read as `stat`.
BaseRecord base_record_from_stat(const std::filesystem::path& path, const FileStat& stat);

// The base records of many files, in their order, read on up to `threads` threads: each
// costs a stat, which on a rescan of unchanged files is much of the work.
std::vector<Result<BaseRecord>> base_records_for_paths(std::span<const std::filesystem::path> paths,
                                                       unsigned threads);

}  // namespace sorvi::scan
