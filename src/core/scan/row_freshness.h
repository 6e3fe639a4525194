#pragma once
// Whether a stored media row still describes the file on disk, so that indexing may
// skip the file without reading it. Pure; safe from any thread.
//
// The row is current when it carries the 512-pixel thumbnail (a name ending in
// "_512_o3.jpg"), its file_size equals the file's, and its modified_at is either the
// file's time text byte for byte, or the stamp a hand edit left there (the database's
// "YYYY-MM-DD HH:MM:SS" in UTC) with the file's time not later than that stamp: editing
// a row's tags or capture kind is no change of the file, while a file written after the
// edit is. A row whose blur score was measured by an earlier version of the measure
// (or withdrawn as one, schema.h) is not current either: the scan measures it again.
// Nor is a video's row whose capture time was never read from the container's
// recording time (video_time_version below kVideoTimeVersion, or none): the scan reads
// the video again, once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan/stored_file_state.h"
#include "records/media_item.h"

namespace sorvi::scan {

inline constexpr std::string_view kCurrentThumbnailSuffix = "_512_o3.jpg";

// What a row is measured against: the file's size, its time text (file_time_text) and
// its media type, as its base record holds them. Borrows the texts.
struct FileFacts {
  std::optional<std::int64_t> size;
  const std::optional<std::string>& modified_at;
  std::string_view media_type;
};

// `stored` is what the catalogue's row holds, `file` the base record just read from disk.
bool row_is_current(const StoredFileState& stored, const FileFacts& file);
bool row_is_current(const StoredFileState& stored, const MediaItem& file);

// Whether the row still describes the file's content as far as its size and time tell:
// a file whose row does not was written anew, or is another file put in its place (names
// swapped, a file saved over it).
bool row_describes_file(const StoredFileState& stored, const FileFacts& file);
bool row_describes_file(const StoredFileState& stored, const MediaItem& file);

// Whether a row's modified_at (`stored`) speaks for a file whose time text is `file`:
// the same text, or a hand edit's stamp not earlier than the file's time.
bool same_file_time(std::string_view stored, std::string_view file);

}  // namespace sorvi::scan
