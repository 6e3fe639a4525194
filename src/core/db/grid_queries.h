#pragma once
// The reads behind the paged media grids of the library and time screens: the capture
// months of a scope with their counts, one page of one month, the ids of a whole scope,
// and the folder groups of the folders view. A grid asks for the months first, lays
// out its whole height from their counts, and then reads only the pages that come into
// view, so no read here grows with the library but the counts.
//
// A scope (MediaScope) is the media that pass the library filter, narrowed to a folder
// group (folder_groups.h, over the library folders the catalogue lists) and/or to one
// calendar day (calendar_queries.h's day, with or without the file-time fallback), or,
// marked calendar_dates, to the items that have such a day at all. A
// month is the capture month of capture_day.h; pages within a month are sorted as the
// library list is (media_sort_column; with a day and the fallback, the capture sort
// uses the capture-or-modification time as the day query does), rows without a value
// last, ties by ascending id.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError; lists are all or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/library_records.h"
#include "records/media_filter.h"
#include "records/media_item.h"
#include "records/request_records.h"

namespace sorvi::db {

// The months that hold media of the scope, in ascending text order of the month key
// (so the undated key "0000-00" first), each with its item and video counts.
Result<std::vector<MediaMonthCount>> media_month_counts(CatalogDb& db, const MediaScope& scope);

// The first months of the scope in the grid's order (newest first, or oldest first;
// the undated key "0000-00" last either way), each counted exactly as
// media_month_counts counts it, up to the first that brings them to `at_least` items,
// or that brings the library's rows of the months looked at to `row_budget`: the first
// page of a scope whose whole count takes a scan of the library (a search with a
// wildcard), shown before that count is done. Each month is counted by testing its own
// rows, so a scope with few matches among the newest rows stops at the budget.
Result<MediaFirstMonths> media_first_months(CatalogDb& db, const MediaScope& scope,
                                            bool oldest_first, std::int64_t at_least,
                                            std::int64_t row_budget);

// Items `offset` (at least 0) to `offset + limit` (limit at least 1) of one month of
// the scope, in list order; an unknown month or an offset past the end gives none.
Result<std::vector<MediaItem>> list_media_month_page(CatalogDb& db, const MediaScope& scope,
                                                     std::string_view month,
                                                     std::string_view sort_key, bool ascending,
                                                     std::int64_t offset, std::int64_t limit);

// The ids of every item of the scope, ascending.
Result<std::vector<std::int64_t>> list_media_ids(CatalogDb& db, const MediaScope& scope);

// The folder groups of the media that pass the filter, in no particular order, each
// with its count and the thumbnails of its first four items in list order.
Result<std::vector<MediaFolderGroup>> media_folder_groups(CatalogDb& db, const MediaFilter& filter,
                                                          std::string_view sort_key,
                                                          bool ascending);

// The same for the groups of these labels only, read as ranges of the path index: a
// page of the folders view drawn before the whole library is counted. Each group found
// is counted whole. Left out: a label whose group is empty, and one that names no
// library folder (files outside every library folder), whose paths lie anywhere, so
// that only the whole count finds them.
Result<std::vector<MediaFolderGroup>> media_folder_groups_named(
    CatalogDb& db, const MediaFilter& filter, std::string_view sort_key, bool ascending,
    const std::vector<std::string>& labels);

// The labels of the folder groups of the media that pass the filter, each once, in no
// particular order: what media_folder_groups would name, found by stepping from group
// to group rather than through every row.
Result<std::vector<std::string>> media_folder_labels(CatalogDb& db, const MediaFilter& filter);

}  // namespace sorvi::db
