/*
 * Makes the select lists for media rows and turns a row back into a MediaItem. The two sides meet
 * by position alone: map_media_row reads columns in the order of kMediaColumns, so a column may be
 * blanked but never left out. A column added to the list or moved in it needs the same change in
 * the reader.
 */
#include "core/db/media_columns.h"

#include <fmt/format.h>

#include "base/panic.h"

#include "core/db_engine/row_readers.h"

namespace sorvi::db {

std::string media_columns_without(std::initializer_list<std::string_view> names) {
  std::string columns(kMediaColumns);
  for (std::string_view name : names) {
    // The blank and the comma make the search match a whole entry. "transcript" is found as "
    // transcript,", but "is_protected" is not, as it stands inside COALESCE(...), and neither is
    // the first entry, "id".
    const std::string entry = fmt::format(" {},", name);
    const std::size_t at = columns.find(entry);
    // A name that cannot be blanked is a mistake in the calling code, not a database error, so it
    // panics instead of returning a Result.
    if (at == std::string::npos) panic(fmt::format("no media column entry \"{}\"", entry));
    // NULL holds the column's place, so the columns after it keep their positions for
    // map_media_row.
    columns.replace(at, entry.size(), fmt::format(" NULL AS {},", name));
  }
  return columns;
}

const std::string& media_list_columns() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::string columns = media_columns_without({"transcript"});
  return columns;
}

Result<MediaItem> map_media_row(const Statement& row) {
  MediaItem item;
  // The reads carry no column numbers: swapping two of them, or skipping one, shifts values into
  // the wrong fields. Failures are gathered and returned by finish().
  ColumnReader m(row);
  m.read(item.id, &Statement::column_int);
  m.read(item.file_path, &Statement::column_text);
  m.read(item.file_name, &Statement::column_text);
  m.read(item.file_size, &Statement::column_optional_int);
  m.read(item.file_hash, &Statement::column_optional_text);
  m.read(item.media_type, &Statement::column_text);
  m.read(item.width, &Statement::column_optional_int32);
  m.read(item.height, &Statement::column_optional_int32);
  m.read(item.captured_at, &Statement::column_optional_text);
  m.read(item.gps_lat, &Statement::column_optional_real);
  m.read(item.gps_lon, &Statement::column_optional_real);
  m.read(item.camera_make, &Statement::column_optional_text);
  m.read(item.camera_model, &Statement::column_optional_text);
  m.read(item.lens, &Statement::column_optional_text);
  m.read(item.iso, &Statement::column_optional_int32);
  m.read(item.aperture, &Statement::column_optional_real);
  m.read(item.shutter_speed, &Statement::column_optional_text);
  m.read(item.focal_length, &Statement::column_optional_real);
  m.read(item.duration_secs, &Statement::column_optional_real);
  // This is the result of data_file(thumbnail_path) in the select list, not the bare column.
  m.read(item.thumbnail_path, &Statement::column_optional_text);
  m.read(item.phash, &Statement::column_optional_text);
  m.read(item.blur_score, &Statement::column_optional_real);
  m.read(item.aesthetic_score, &Statement::column_optional_real);
  m.read(item.scene_tags, &Statement::column_optional_text);
  m.read(item.indoor_outdoor, &Statement::column_optional_text);
  m.read(item.face_count, &Statement::column_optional_int32);
  m.read(item.transcript, &Statement::column_optional_text);
  m.read(item.place_country, &Statement::column_optional_text);
  m.read(item.place_city, &Statement::column_optional_text);
  m.read(item.indexed_at, &Statement::column_optional_text);
  m.read(item.modified_at, &Statement::column_optional_text);
  m.read_lenient_flag(item.is_protected);
  m.read(item.curation_label, &Statement::column_optional_text);
  m.read(item.cleanup_reviewed_at, &Statement::column_optional_int);
  m.read(item.highlight_score, &Statement::column_optional_real);
  m.read_lenient_flag(item.is_duplicate_extra);
  // kMediaColumns already turns NULL into 'camera'; this fallback serves a select list that yields
  // NULL in this place.
  std::optional<std::string> capture_kind;
  m.read(capture_kind, &Statement::column_optional_text);
  item.capture_kind = capture_kind ? std::move(*capture_kind) : std::string("camera");
  return m.finish(std::move(item));
}

std::string_view media_sort_column(std::string_view sort_key) {
  // The result is a fixed column name, fit for an ORDER BY, where a bound parameter could not name
  // a column. A key in other case, such as "Size", falls through to captured_at.
  if (sort_key == "name") return "file_name";
  if (sort_key == "size") return "file_size";
  if (sort_key == "blur") return "blur_score";
  if (sort_key == "camera") return "camera_model";
  if (sort_key == "highlights" || sort_key == "highlight_score") return "highlight_score";
  return "captured_at";
}

}  // namespace sorvi::db
