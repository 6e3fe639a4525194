#pragma once
// MediaRow: the fields of one media item that duplicate grouping, highlight scores,
// trips and event albums read, and nothing else, so that half a million of them stay
// small. The difference hash is read once, by both rules, and the path only for what
// choosing the original among copies needs, when the row is made.
//
// A plain value.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"
#include "records/media_item.h"

namespace sorvi::analysis {

struct MediaRow {
  std::int64_t id = 0;
  bool is_photo = false;  // media_type is exactly "photo"
  bool is_video = false;  // media_type is exactly "video"
  std::optional<std::string> file_hash;
  bool has_phash = false;
  std::optional<std::uint64_t> near_hash;   // read_near_hash of phash
  std::optional<std::uint64_t> burst_hash;  // read_burst_hash of phash
  std::optional<std::string> captured_at;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::optional<std::int64_t> file_size;
  std::optional<double> blur_score;
  std::optional<double> duration_secs;
  std::optional<std::int32_t> face_count;
  std::optional<double> aesthetic_score;
  std::optional<double> gps_lat;
  std::optional<double> gps_lon;
  std::optional<std::string> place_label;  // place_label of city and country
  // The capture time is the picture's own: a camera model is known, or the capture time
  // came from the picture's metadata (the catalogue's dated_by_file_time is not set; for
  // an item alone, the capture time differs from the file's modification time, which
  // stands in for a missing one).
  bool shot_time_known = false;
  bool camera_known = false;               // a camera make or model that is not blank
  // The software its EXIF names is an editor (software_marks_edit); false when it names
  // none, or none is known (the row was indexed before the software was kept).
  bool edited_by_software = false;
  bool marked_as_copy = false;             // path_marks_copy of file_path: a copy or an edit
  std::size_t path_length = 0;             // of file_path, in bytes
  std::optional<std::int64_t> file_time;   // modified_at as Unix seconds

  bool operator==(const MediaRow&) const = default;
};

// The row of an item whose EXIF software is `software` (none: no editor is known).
MediaRow media_row_of(const MediaItem& item,
                      const std::optional<std::string>& software = std::nullopt);

// Up to `limit` (at least 1) rows of the catalogue, newest capture first, rows without
// a capture time last, equal times by ascending id: the order of the library's
// newest-first lists. Takes the CatalogDb's lock for the one statement; fails with the
// database's error (also for a column of an unexpected type), with no partial list.
Result<std::vector<MediaRow>> load_media_rows(db::CatalogDb& db, std::int64_t limit);

// The rows of the items of these ids that have one, in no particular order. Takes the
// CatalogDb's lock for the one statement; fails as load_media_rows.
Result<std::vector<MediaRow>> load_media_rows_of(db::CatalogDb& db,
                                                 std::span<const std::int64_t> ids);

// Whether two rows are alike in every field the duplicate groupings read (grouping.h,
// joined_groups.h, quality.h): all but the aesthetic score and the place. A field the
// groupings come to read must be compared here, or a kept grouping misses its change.
bool same_for_grouping(const MediaRow& a, const MediaRow& b);

// The statement load_media_rows runs, with its bound limit, for tools that time the same
// read elsewhere.
db::BuiltQuery media_rows_query(std::int64_t limit);

}  // namespace sorvi::analysis
