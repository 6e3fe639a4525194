/*
 * Builds MediaRows along two paths: from catalogue rows, which both loads pass through read_row,
 * and from a single MediaItem. Both paths hand the hash text, the place and the file's details to
 * the same helpers, so the derived fields follow one set of rules. They differ in one input: only
 * the catalogue path knows whether the capture time is a file time, while the item path has to
 * infer it. The two SQL statements share one column list, and read_row depends on its order.
 */
#include "core/analysis/media_row.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "base/time_text.h"
#include "core/analysis/copy_names.h"
#include "core/analysis/edit_software.h"
#include "core/analysis/phash_text.h"
#include "core/analysis/place_label.h"
#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

namespace {

using db::Statement;

// The newest-first order of the library's lists, over only the columns a MediaRow needs.
constexpr std::string_view kRowColumns =
    "SELECT id, media_type, file_hash, phash, captured_at, width, height, file_size, blur_score,\n"
    "duration_secs,\n"
    "face_count, aesthetic_score, gps_lat, gps_lon, place_city, place_country, file_path,\n"
    "modified_at, camera_make, camera_model, software, dated_by_file_time\n"
    "FROM media_items\n";

// The first sort key is 0 for a row with a capture time and 1 for one without. The id settles
// equal times, so the same rows fall inside the limit each time. The text is built once and the
// reference stays valid.
const std::string& newest_rows_sql() {
  static const std::string sql = std::string(kRowColumns) +
                                 "ORDER BY (captured_at IS NULL), captured_at DESC, id ASC\n"
                                 "LIMIT ?1";
  return sql;
}

// The ids are bound as one JSON array, so the statement's text is the same for any number of them.
// An id given twice still yields one row.
const std::string& rows_of_ids_sql() {
  static const std::string sql =
      std::string(kRowColumns) + "WHERE id IN (SELECT value FROM json_each(?1))";
  return sql;
}

// A tag that is present but blank counts as missing.
bool named(const std::optional<std::string>& text) { return text && !is_blank(*text); }

// What the file that wrote the row's metadata was.
struct Provenance {
  // These are references to the caller's strings: a Provenance must not outlive the call it is
  // made for.
  const std::optional<std::string>& modified_at;
  const std::optional<std::string>& camera_make;
  const std::optional<std::string>& camera_model;
  const std::optional<std::string>& software;
  // Whether the row's capture time is only a file time, as the catalogue knows it;
  // none where only the item is at hand.
  std::optional<bool> dated_by_file_time = std::nullopt;
};

// Reads what the file's path, time and metadata say; after captured_at is set.
void set_file(MediaRow& row, std::string_view file_path, const Provenance& file) {
  row.marked_as_copy = path_marks_copy(file_path);
  row.path_length = file_path.size();
  if (file.modified_at) row.file_time = parse_rfc3339(*file.modified_at);
  // The catalogue keeps a file time as the capture time of a file that was copied or
  // touched since (its picture is as old as before): then the two times differ, and
  // still the capture time is no picture's own.
  const bool own_time = file.dated_by_file_time ? !*file.dated_by_file_time
                                                : row.captured_at != file.modified_at;
  // A camera model is enough by itself, even without a capture time. Otherwise captured_at must be
  // present: for an item that has only modified_at the two differ, so own_time is true with no
  // time to speak of. A make without a model counts for camera_known only.
  row.shot_time_known = named(file.camera_model) || (row.captured_at && own_time);
  row.camera_known = named(file.camera_make) || named(file.camera_model);
  row.edited_by_software = file.software && software_marks_edit(*file.software);
}

// has_phash says only that the text is there, whatever the two rules read from it; without text
// both hashes stay unset.
void set_phash(MediaRow& row, const std::optional<std::string>& phash) {
  row.has_phash = phash.has_value();
  if (!phash) return;
  row.near_hash = read_near_hash(*phash);
  row.burst_hash = read_burst_hash(*phash);
}

// Each read takes the next column, so the 22 reads must stand in the order of kRowColumns. Two
// columns of the same type swapped on one side only would fill the wrong fields without an error.
Result<MediaRow> read_row(const Statement& statement) {
  MediaRow row;
  std::string media_type;
  std::optional<std::string> phash, city, country, modified_at, camera_make, camera_model,
      software;
  std::int64_t dated_by_file_time = 0;
  std::string file_path;
  db::ColumnReader r(statement);
  r.read(row.id, &Statement::column_int);
  r.read(media_type, &Statement::column_text);
  r.read(row.file_hash, &Statement::column_optional_text);
  r.read(phash, &Statement::column_optional_text);
  r.read(row.captured_at, &Statement::column_optional_text);
  r.read(row.width, &Statement::column_optional_int32);
  r.read(row.height, &Statement::column_optional_int32);
  r.read(row.file_size, &Statement::column_optional_int);
  r.read(row.blur_score, &Statement::column_optional_real);
  r.read(row.duration_secs, &Statement::column_optional_real);
  r.read(row.face_count, &Statement::column_optional_int32);
  r.read(row.aesthetic_score, &Statement::column_optional_real);
  r.read(row.gps_lat, &Statement::column_optional_real);
  r.read(row.gps_lon, &Statement::column_optional_real);
  r.read(city, &Statement::column_optional_text);
  r.read(country, &Statement::column_optional_text);
  r.read(file_path, &Statement::column_text);
  r.read(modified_at, &Statement::column_optional_text);
  r.read(camera_make, &Statement::column_optional_text);
  r.read(camera_model, &Statement::column_optional_text);
  r.read(software, &Statement::column_optional_text);
  r.read(dated_by_file_time, &Statement::column_int);
  // The match is exact: any other media type, or other letter case, leaves both flags false.
  row.is_photo = media_type == "photo";
  row.is_video = media_type == "video";
  set_phash(row, phash);
  row.place_label = place_label(city, country);
  set_file(row, file_path,
           {modified_at, camera_make, camera_model, software, dated_by_file_time != 0});
  // No read is checked by itself; a failed one surfaces here, in place of the row.
  return r.finish(std::move(row));
}

}  // namespace

// With no dated_by_file_time to pass on, shot_time_known may differ from the loaded row's. For a
// file touched since it was indexed, where the capture time is an older file time, the catalogue's
// flag gives false but the comparison here gives true, if no camera model is known.
MediaRow media_row_of(const MediaItem& item, const std::optional<std::string>& software) {
  MediaRow row;
  row.id = item.id;
  row.is_photo = item.media_type == "photo";
  row.is_video = item.media_type == "video";
  row.file_hash = item.file_hash;
  set_phash(row, item.phash);
  row.captured_at = item.captured_at;
  row.width = item.width;
  row.height = item.height;
  row.file_size = item.file_size;
  row.blur_score = item.blur_score;
  row.duration_secs = item.duration_secs;
  row.face_count = item.face_count;
  row.aesthetic_score = item.aesthetic_score;
  row.gps_lat = item.gps_lat;
  row.gps_lon = item.gps_lon;
  row.place_label = place_label(item.place_city, item.place_country);
  set_file(row, item.file_path,
           {item.modified_at, item.camera_make, item.camera_model, software});
  return row;
}

Result<std::vector<MediaRow>> load_media_rows(db::CatalogDb& db, std::int64_t limit) {
  // Declared before the statement, so the lock is held until the rows are collected and the
  // statement is gone.
  auto connection = db.lock();
  // A limit of 0 or -5 becomes 1. SQLite takes a negative LIMIT as no limit, so without this -1
  // would load the whole table.
  Result<Statement> statement = connection->query(newest_rows_sql(), std::max<std::int64_t>(limit, 1));
  if (!statement) return fail(std::move(statement.error()));
  return db::collect_rows(*statement, read_row);
}

Result<std::vector<MediaRow>> load_media_rows_of(db::CatalogDb& db,
                                                 std::span<const std::int64_t> ids) {
  // No ids means no rows, without waiting for the lock.
  if (ids.empty()) return std::vector<MediaRow>();
  auto connection = db.lock();
  Result<Statement> statement = connection->query(rows_of_ids_sql(), db::json_id_array(ids));
  if (!statement) return fail(std::move(statement.error()));
  return db::collect_rows(*statement, read_row);
}

// Compares 20 of the 24 fields. Unlike the structured binding in kept_run_file.cc, nothing here
// stops compiling when MediaRow gains a field. Two unset values are equal, and scores must match
// exactly, so the smallest change of blur_score counts as a difference.
bool same_for_grouping(const MediaRow& a, const MediaRow& b) {
  return a.id == b.id && a.is_photo == b.is_photo && a.is_video == b.is_video &&
         a.file_hash == b.file_hash && a.has_phash == b.has_phash && a.near_hash == b.near_hash &&
         a.burst_hash == b.burst_hash && a.captured_at == b.captured_at && a.width == b.width &&
         a.height == b.height && a.file_size == b.file_size && a.blur_score == b.blur_score &&
         a.duration_secs == b.duration_secs && a.face_count == b.face_count &&
         a.shot_time_known == b.shot_time_known && a.camera_known == b.camera_known &&
         a.edited_by_software == b.edited_by_software && a.marked_as_copy == b.marked_as_copy &&
         a.path_length == b.path_length && a.file_time == b.file_time;
}

db::BuiltQuery media_rows_query(std::int64_t limit) {
  // The limit is raised to 1 just as in load_media_rows, so that both run the same query.
  return {newest_rows_sql(), {std::max<std::int64_t>(limit, 1)}};
}

}  // namespace sorvi::analysis
