/*
 * Answers the media, calendar, folder and map requests by handing each to a catalogue query, along
 * one of two routes. Pages, single items and id lists run their query through
 * with_catalog_reading. Counts, month lists, folder groups and other whole-library figures go
 * through the remembered helpers, most under a text key made here from a fixed word and, where
 * there is a request, its JSON text. Whatever changes an answer must be in its key, or two
 * different requests would share one answer. The query bodies capture the request by reference, so
 * they must run before the handler returns.
 */
#include "commands/media_commands.h"

#include <algorithm>

#include "base/path_text.h"
#include "commands/catalog_access.h"
#include "commands/place_figures.h"
#include "core/db/calendar_queries.h"
#include "core/db/grid_queries.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"
#include "core/db/read_failures.h"
#include "core/media/exif_reader.h"
#include "core/scan/media_kind.h"
#include "core/stats/library_stats.h"

namespace sorvi::commands {

Result<std::vector<MediaItem>> get_media_items(const AppState& state, std::int64_t offset,
                                               std::int64_t limit, std::string sort_by,
                                               bool ascending) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_media_items(db, offset, limit, sort_by, ascending);
  });
}

// The key is a bare word because the count depends on no argument.
Result<std::int64_t> get_media_count(const AppState& state) {
  return remembered(state, "media_count",
                    [](db::CatalogDb& db) { return db::count_media_items(db); });
}

// Offset and limit go on as received; the query itself applies their lower bounds.
Result<std::vector<MediaItem>> get_media_filtered(const AppState& state, MediaQuery req) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_media_filtered(db, req.offset, req.limit, req.sort_by, req.ascending,
                                   req.filter);
  });
}

Result<std::optional<MediaItem>> get_media_item_by_id_cmd(const AppState& state, std::int64_t id) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) { return db::get_media_item_by_id(db, id); });
}

// Works in two stages: the catalogue gives the item and how it was dated, then the file may be
// read for its zone. A dated photo not dated by its file gets the clock "camera" and whatever
// offset its EXIF holds, possibly none. A video, an undated item or one dated by its file's time
// keeps "instant" with no offset, and its file is not opened.
Result<CaptureTime> get_capture_time_cmd(const AppState& state, std::int64_t media_id) {
  struct Row {
    MediaItem item;
    bool by_file = false;
  };
  // Both reads share one catalogue call, and the row is moved out whole so that nothing after this
  // needs the database.
  Result<Row> row = with_catalog_reading(state, [&](db::CatalogDb& db) -> Result<Row> {
    Result<std::optional<MediaItem>> item = db::get_media_item_by_id(db, media_id);
    if (!item) return fail(std::move(item.error()));
    // An unknown id is an error here, while get_media_item_by_id_cmd returns none for it.
    if (!*item) return fail("Media id {} not found", media_id);
    Result<std::optional<bool>> by_file = db::is_dated_by_file_time(db, media_id);
    if (!by_file) return fail(std::move(by_file.error()));
    // When the query has no answer on how the item was dated, it counts as not dated by its file.
    return Row{std::move(**item), by_file->value_or(false)};
  });
  if (!row) return fail(std::move(row.error()));
  CaptureTime time{.captured_at = row->item.captured_at, .clock = "instant"};
  // The file is read with no catalogue lock held.
  if (row->item.captured_at && row->item.media_type != scan::kVideo && !row->by_file) {
    time.clock = "camera";
    time.offset = media::read_exif(text_path(row->item.file_path)).capture_offset;
  }
  return time;
}

Result<UnreadableFiles> list_unreadable_files_cmd(const AppState& state,
                                                  std::optional<std::int64_t> limit) {
  // Absent gives 100, 0 or a negative number gives 1, and 5000 gives 1000.
  const std::int64_t listed = std::clamp<std::int64_t>(limit.value_or(100), 1, 1000);
  return with_catalog_reading(
      state, [&](db::CatalogDb& db) { return db::list_read_failures(db, listed); });
}

Result<HomeStats> home_stats(const AppState& state) {
  return remembered(state, "library_stats",
                    [](db::CatalogDb& db) { return stats::library_stats(db); });
}

Result<std::vector<CalendarDayCount>> get_calendar_range_counts(const AppState& state,
                                                                CalendarRangeQuery req) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::calendar_range_counts(db, req.start, req.end_exclusive, req.filter,
                                     req.use_mtime_fallback);
  });
}

Result<std::optional<CalendarBounds>> get_library_calendar_bounds(const AppState& state,
                                                                  CalendarBoundsQuery req) {
  // The whole request is in the key, so the same filter with and without the file-time fallback
  // has two separate answers.
  return remembered(state, "calendar_bounds " + to_json_text(req), [&](db::CatalogDb& db) {
    return db::library_calendar_bounds(db, req.filter, req.use_mtime_fallback);
  });
}

Result<std::int64_t> get_calendar_undated_count(const AppState& state, MediaFilter filter) {
  // The leading word matters: get_media_totals and get_media_folder_labels key on the same filter
  // text, and without it their answers would collide with this one.
  return remembered(state, "undated_count " + to_json_text(filter), [&](db::CatalogDb& db) {
    return db::count_undated_by_metadata(db, filter);
  });
}

Result<std::vector<MediaItem>> get_media_for_calendar_date(const AppState& state,
                                                           CalendarDateQuery req) {
  // The bounds are applied here, before the query: a limit of 0 becomes 1 and an offset of -5
  // becomes 0.
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_media_for_calendar_date(db, req.date, req.sort_by, req.ascending,
                                            std::max<std::int64_t>(req.limit, 1),
                                            std::max<std::int64_t>(req.offset, 0), req.filter,
                                            req.use_mtime_fallback);
  });
}

Result<std::vector<MediaMonthCount>> get_media_months(const AppState& state, MediaScope req) {
  return remembered(state, "months " + to_json_text(req),
                    [&](db::CatalogDb& db) { return db::media_month_counts(db, req); });
}

Result<MediaFirstMonths> get_media_first_months(const AppState& state, MediaFirstMonthsQuery req) {
  // The rows of the newest months looked at before the whole count is left to answer:
  // for a pattern that every row's texts must be tested for and that few of them hold,
  // a small part of what the whole count reads at a million items.
  constexpr std::int64_t kRowBudget = 40'000;
  // The caller chooses at_least, but the row budget is fixed here, so a request cannot raise the
  // amount of reading.
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::media_first_months(db, req.scope, req.oldest_first, req.at_least, kRowBudget);
  });
}

Result<std::vector<MediaItem>> get_media_month_page(const AppState& state,
                                                    MediaMonthPageQuery req) {
  // Unlike get_media_for_calendar_date, this leaves raising a low limit or offset to the query.
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_media_month_page(db, req.scope, req.month, req.sort_by, req.ascending,
                                     req.offset, req.limit);
  });
}

Result<std::vector<std::int64_t>> get_media_ids(const AppState& state, MediaScope req) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) { return db::list_media_ids(db, req); });
}

Result<WrittenAnswer<std::vector<MediaFolderGroup>>> get_media_folders(const AppState& state,
                                                                       MediaFoldersQuery req) {
  // Sort field and direction are part of the key, so each order of the same filter is a separate
  // answer.
  return remembered_answer(state, "folders " + to_json_text(req), [&](db::CatalogDb& db) {
    return db::media_folder_groups(db, req.filter, req.sort_by, req.ascending);
  });
}

Result<std::vector<MediaFolderGroup>> get_media_folder_page(const AppState& state,
                                                            MediaFolderPageQuery req) {
  // The groups agree with those of get_media_folders only when the caller sends the same filter.
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::media_folder_groups_named(db, req.filter, req.sort_by, req.ascending, req.labels);
  });
}

Result<WrittenAnswer<std::vector<std::string>>> get_media_folder_labels(const AppState& state,
                                                                        MediaFilter filter) {
  return remembered_answer(state, "folder_labels " + to_json_text(filter),
                    [&](db::CatalogDb& db) { return db::media_folder_labels(db, filter); });
}

Result<MediaTotals> get_media_totals(const AppState& state, MediaFilter filter) {
  return remembered(state, "media_totals " + to_json_text(filter),
                    [&](db::CatalogDb& db) { return db::media_totals(db, filter); });
}

Result<WrittenAnswer<MapPlaces>> get_map_places_cmd(const AppState& state, MediaFilter filter) {
  // No key is built here; remembered_map_places receives the filter and looks after the rest.
  return remembered_map_places(state, filter);
}

Result<std::vector<MediaItem>> get_media_for_map_cmd(const AppState& state) {
  return with_catalog_reading(state, [](db::CatalogDb& db) { return db::get_media_for_map(db); });
}

}  // namespace sorvi::commands
