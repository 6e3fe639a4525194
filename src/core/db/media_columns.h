#pragma once
// How media rows are read: the select list of MediaItem's 37 columns, the list forms
// that blank heavy columns, the row reader, and the sort columns of the list queries.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"
#include "records/media_item.h"

namespace sorvi::db {

// The 37 select expressions of MediaItem in field order. Every column name after the
// first follows a blank, so " transcript," and " scene_tags," each occur once.
inline constexpr std::string_view kMediaColumns =
    "id, file_path, file_name, file_size, file_hash, media_type,\n"
    "    width, height, captured_at, gps_lat, gps_lon,\n"
    "    camera_make, camera_model, lens, iso, aperture, shutter_speed, focal_length,\n"
    "    duration_secs, data_file(thumbnail_path), phash, blur_score, aesthetic_score,\n"
    "    scene_tags, indoor_outdoor, face_count, transcript,\n"
    "    place_country, place_city, indexed_at, modified_at,\n"
    "    COALESCE(is_protected, 0), curation_label, cleanup_reviewed_at,\n"
    "    highlight_score, COALESCE(is_duplicate_extra, 0), COALESCE(capture_kind, 'camera')";

// kMediaColumns with each named column selected as NULL (" name," becomes
// " NULL AS name,"). Only names that end a list entry with a comma can be blanked.
std::string media_columns_without(std::initializer_list<std::string_view> names);

// The list form: transcript blanked. What every list and search query selects.
const std::string& media_list_columns();

// Reads the current row of a statement that selects kMediaColumns (or a form of it)
// as its whole result. The two flags read false when their value is not an integer;
// a NULL capture kind reads "camera"; any other unreadable column fails the row.
Result<MediaItem> map_media_row(const Statement& row);

// The column a list is sorted by, for the caller's sort key (exact comparison):
// "name", "size", "blur" (the blur score: the review of soft photos, softest first),
// "camera", "highlights"/"highlight_score"; anything else sorts by
// the capture time. Only these fixed names ever reach the SQL text.
std::string_view media_sort_column(std::string_view sort_key);

// "ASC" or "DESC".
inline std::string_view sort_direction(bool ascending) { return ascending ? "ASC" : "DESC"; }

}  // namespace sorvi::db
