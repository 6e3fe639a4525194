/*
 * Builds and runs the calendar reads and the newest-first lists. The calendar functions assemble
 * an SQL text around the capture-day expression and the caller's filter, together with a value
 * list that has to match the text's numbered parameters: the fixed values first, then the
 * filter's, then the page limits where there are any. Each text is made before the CatalogDb's
 * lock is taken, and the lock is held until the rows are read out, because the statement runs on
 * the locked connection. The recent and slim lists share one query and differ only in their column
 * lists.
 */
#include "core/db/calendar_queries.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/capture_day.h"
#include "core/db_engine/id_lists.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

namespace {

// The slim select list: MediaItem's 37 columns in field order, text columns blanked.
constexpr std::string_view kSlimColumns =
    "id, '' AS file_path, '' AS file_name, file_size, file_hash, media_type, width, height, "
    "captured_at, gps_lat, gps_lon, NULL AS camera_make, NULL AS camera_model, NULL AS lens, "
    "iso, aperture, NULL AS shutter_speed, focal_length, duration_secs, NULL AS thumbnail_path, "
    "phash, blur_score, aesthetic_score, NULL AS scene_tags, NULL AS indoor_outdoor, "
    "face_count, NULL AS transcript, place_country, place_city, NULL AS indexed_at, "
    "NULL AS modified_at, COALESCE(is_protected, 0), NULL AS curation_label, "
    "NULL AS cleanup_reviewed_at, highlight_score, COALESCE(is_duplicate_extra, 0), "
    "COALESCE(capture_kind, 'camera')";

// `columns` is spliced into the text, so it must name the columns in the order map_media_row reads
// them, with blanked ones still holding their place.
Result<std::vector<MediaItem>> newest_first(CatalogDb& db, std::string_view columns,
                                            std::int64_t limit) {
  // The first sort key is 0 for a dated row and 1 for one without a capture time, which puts the
  // undated rows last; the id settles ties, so that the same rows come back in the same order.
  const std::string sql = fmt::format(
      "SELECT {}\nFROM media_items\nORDER BY (captured_at IS NULL), captured_at DESC, id ASC\n"
      "LIMIT ?1",
      columns);
  auto connection = db.lock();
  // SQLite takes a negative LIMIT as no limit at all, so -1 would read the whole library; here 0
  // and -1 both become 1.
  Result<Statement> statement = connection->query(sql, std::max<std::int64_t>(limit, 1));
  if (!statement) return fail(std::move(statement.error()));
  return collect_rows(*statement, map_media_row);
}

}  // namespace

BuiltQuery calendar_range_query(std::string_view start, std::string_view end_exclusive,
                                const MediaFilter& filter, bool use_mtime_fallback) {
  // Parameters 1 and 2 are the two ends of the range, so the filter's own start at 3.
  FilterSql conditions = build_media_filter_sql(filter, 3);
  BuiltQuery query;
  // Both ends pass through date(), so they compare as the same YYYY-MM-DD text as the index. An
  // end that date() cannot read becomes NULL, the comparison is then never true, and the result is
  // an empty list, not an error. A row without a day drops out in the same way.
  query.sql = fmt::format(
      "SELECT {0} AS d, COUNT(*) AS n\nFROM media_items\nWHERE {0} >= date(?1) AND {0} < "
      "date(?2){1}\n{2}\nGROUP BY d\nORDER BY d",
      kCaptureDaySql, calendar_day_present_sql(use_mtime_fallback), conditions.sql);
  query.values.emplace_back(std::string(start));
  query.values.emplace_back(std::string(end_exclusive));
  // The filter's values follow the two ends in the order build_media_filter_sql gave them; adding
  // a value before them means raising the 3 above as well.
  std::move(conditions.values.begin(), conditions.values.end(), std::back_inserter(query.values));
  return query;
}

BuiltQuery calendar_bounds_query(const MediaFilter& filter, bool use_mtime_fallback) {
  // No value of its own comes before the filter's, so its parameters start at 1. The matching text
  // appears twice in the statement, but a numbered parameter stands for one value wherever it
  // appears, so the values are bound once.
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // The first and the last matching entry of the index, each found by walking the index
  // from its end; the filter's parameters serve both.
  const std::string matching =
      fmt::format("FROM media_items WHERE {0} IS NOT NULL{1}{2} ORDER BY {0}", kCaptureDaySql,
                  calendar_day_present_sql(use_mtime_fallback), conditions.sql);
  // The two subselects differ only in direction, and each stops at its first row. When nothing
  // matches, both give NULL and the statement still returns one row.
  return {fmt::format("SELECT (SELECT {0} {1} ASC LIMIT 1), (SELECT {0} {1} DESC LIMIT 1)",
                      kCaptureDaySql, matching),
          std::move(conditions.values)};
}

Result<std::vector<CalendarDayCount>> calendar_range_counts(CatalogDb& db, std::string_view start,
                                                            std::string_view end_exclusive,
                                                            const MediaFilter& filter,
                                                            bool use_mtime_fallback) {
  const BuiltQuery query = calendar_range_query(start, end_exclusive, filter, use_mtime_fallback);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return collect_rows(*statement, calendar_day_row);
}

Result<std::int64_t> count_undated_by_metadata(CatalogDb& db, const MediaFilter& filter) {
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // The filter's text follows the undated condition directly, so it has to bring its own AND. The
  // undated condition keeps its OR inside parentheses, so that the filter applies to all its
  // branches.
  const BuiltQuery query{
      fmt::format("SELECT COUNT(*) FROM media_items WHERE {}{}", kUndatedByMetadataSql,
                  conditions.sql),
      std::move(conditions.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  Result<std::optional<std::int64_t>> count = first_row(*statement, int_row);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

Result<std::optional<CalendarBounds>> library_calendar_bounds(CatalogDb& db,
                                                              const MediaFilter& filter,
                                                              bool use_mtime_fallback) {
  const BuiltQuery query = calendar_bounds_query(filter, use_mtime_fallback);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  // There are two levels of optional: the outer one says whether a row came back, the inner one
  // whether that row held a first and a last day.
  Result<std::optional<std::optional<CalendarBounds>>> bounds =
      first_row(*statement, [](const Statement& row) -> Result<std::optional<CalendarBounds>> {
        std::optional<std::string> min, max;
        ColumnReader r(row);
        r.read(min, &Statement::column_optional_text);
        r.read(max, &Statement::column_optional_text);
        if (min && max) return r.finish(std::optional<CalendarBounds>({*min, *max}));
        return r.finish(std::optional<CalendarBounds>());
      });
  if (!bounds) return fail(std::move(bounds.error()));
  // No row and a row without days both come out as no bounds.
  return bounds->value_or(std::nullopt);
}

Result<std::vector<MediaItem>> list_media_for_calendar_date(
    CatalogDb& db, std::string_view day, std::string_view sort_key, bool ascending,
    std::int64_t limit, std::int64_t offset, const MediaFilter& filter, bool use_mtime_fallback) {
  FilterSql conditions = build_media_filter_sql(filter, 2);
  // The filter's values are moved away further down, so their number is taken now, for numbering
  // the limit and the offset. With 2 filter values, the day is ?1, the filter has ?2 and ?3, the
  // limit is ?4 and the offset ?5.
  const std::size_t k = conditions.values.size();
  std::string_view column = media_sort_column(sort_key);
  // Items let in by their file time may have no capture time; sorting them by captured_at alone
  // would put them all in the undated group at the end. The other sort keys are left as they are.
  if (column == "captured_at" && use_mtime_fallback) column = kCaptureOrModified;
  BuiltQuery query;
  // The IS NULL key keeps rows without a sort value last in either direction. The ascending id
  // gives equal rows a fixed order, without which an item could show up on two pages or on none.
  query.sql = fmt::format(
      "SELECT {0}\nFROM media_items\nWHERE {1} = date(?1){2}\n{3}\n"
      "ORDER BY ({4} IS NULL), {4} {5}, id ASC\nLIMIT ?{6} OFFSET ?{7}",
      media_list_columns(), kCaptureDaySql, calendar_day_present_sql(use_mtime_fallback),
      conditions.sql, column, sort_direction(ascending), k + 2, k + 3);
  query.values.emplace_back(std::string(day));
  std::move(conditions.values.begin(), conditions.values.end(), std::back_inserter(query.values));
  // Limit and offset are pushed last, in this order, to match ?{6} and ?{7} above.
  query.values.emplace_back(limit);
  query.values.emplace_back(offset);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return collect_rows(*statement, map_media_row);
}

const std::string& recent_columns() {
  // Built at the first call and kept for the life of the program, so views of the returned text
  // stay valid.
  static const std::string columns = media_columns_without({"transcript", "scene_tags"});
  return columns;
}

Result<std::vector<MediaItem>> list_media_recent(CatalogDb& db, std::int64_t limit) {
  return newest_first(db, recent_columns(), limit);
}

Result<std::vector<MediaItem>> list_media_recent_by_ids(CatalogDb& db,
                                                        std::span<const std::int64_t> ids) {
  // Ids 7, 3, 7 become 3, 7. As the chunks follow this order and each is read by ascending id,
  // joining them end to end gives the whole list in order without another sort.
  const std::vector<std::int64_t> sorted =
      distinct_sorted(std::vector<std::int64_t>(ids.begin(), ids.end()));
  std::vector<MediaItem> items;
  for (std::span<const std::int64_t> chunk : chunks_of(sorted)) {
    const std::string sql =
        fmt::format("SELECT {} FROM media_items WHERE id IN ({}) ORDER BY id", recent_columns(),
                    placeholders(chunk.size()));
    // The lock is let go after each chunk, so a write by another thread can fall between two
    // chunks: the list is not one snapshot of the library.
    auto connection = db.lock();
    Result<Statement> statement = prepare_with_list(*connection, sql, chunk);
    if (!statement) return fail(std::move(statement.error()));
    Result<std::vector<MediaItem>> rows = collect_rows(*statement, map_media_row);
    if (!rows) return fail(std::move(rows.error()));
    std::move(rows->begin(), rows->end(), std::back_inserter(items));
  }
  return items;
}

Result<std::vector<MediaItem>> list_media_slim(CatalogDb& db, std::int64_t limit) {
  return newest_first(db, kSlimColumns, limit);
}

}  // namespace sorvi::db
