#pragma once
// The calendar views' reads (day counts over a range, the first and last day, the
// media of one day) and the newest-first lists of the organisation jobs.
//
// A day is what SQLite's date() gives (YYYY-MM-DD) of the capture time or, with the
// fallback, of the capture time or else the modification time when the capture time
// is missing or blank; a time with a zone offset counts on its UTC day; an item whose
// day cannot be read is on no day, and so is one whose time is the text "now", which
// date() would read as the present moment, a day that moves on every read. Day texts
// are bound exactly as given. The days are read from the capture-day index
// (capture_day.h): a range of days, or the first and last, costs what the days found
// hold, not the library's size.
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError; lists are all or nothing.

#include <cstdint>
#include <span>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/library_records.h"
#include "records/media_filter.h"
#include "records/media_item.h"

namespace sorvi::db {

// The days from `start` up to but not including `end_exclusive` that have matching
// media, each with its count, in ascending day order.
Result<std::vector<CalendarDayCount>> calendar_range_counts(CatalogDb& db, std::string_view start,
                                                            std::string_view end_exclusive,
                                                            const MediaFilter& filter,
                                                            bool use_mtime_fallback);

// How many matching items have no capture time from their metadata (dated by their
// file's time, or not at all): those the calendar leaves out without the fallback.
Result<std::int64_t> count_undated_by_metadata(CatalogDb& db, const MediaFilter& filter);

// The first and last day with matching media, or none.
Result<std::optional<CalendarBounds>> library_calendar_bounds(CatalogDb& db,
                                                              const MediaFilter& filter,
                                                              bool use_mtime_fallback);

// A page of the matching media of one day, sorted as the library list is (with the
// fallback, the capture sort uses the capture-or-modification time). Limit and offset
// go to SQLite as they are.
Result<std::vector<MediaItem>> list_media_for_calendar_date(
    CatalogDb& db, std::string_view day, std::string_view sort_key, bool ascending,
    std::int64_t limit, std::int64_t offset, const MediaFilter& filter, bool use_mtime_fallback);

// Up to `limit` (at least 1) items, newest capture first, items without a capture time
// last, ties by ascending id; transcript and scene_tags blanked.
Result<std::vector<MediaItem>> list_media_recent(CatalogDb& db, std::int64_t limit);

// The items of these ids as list_media_recent gives them, in ascending id order; an id
// without a row is passed over. Reads the ids in chunks (id_lists.h), taking the
// CatalogDb's lock for each; fails with the database's error, with no partial list.
Result<std::vector<MediaItem>> list_media_recent_by_ids(CatalogDb& db,
                                                        std::span<const std::int64_t> ids);

// The same order with most text columns blanked: file_path and file_name are empty
// texts; camera make, model, lens, shutter speed, thumbnail path, scene tags,
// indoor/outdoor, transcript, indexing and modification times, curation label and
// review time are none.
Result<std::vector<MediaItem>> list_media_slim(CatalogDb& db, std::int64_t limit);

}  // namespace sorvi::db
