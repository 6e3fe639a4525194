#pragma once
// The catalogue's media list queries (pages, filtered pages, text search, the map, id
// order), the row counts, and the removal of rows by path. Lists select the list form
// of the media columns (transcript blanked) and are all or nothing: the first row that
// cannot be read fails the call. Sorted lists put rows whose sort column is NULL last
// in either direction and break ties by ascending id.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/library_records.h"
#include "records/media_filter.h"
#include "records/media_item.h"

namespace sorvi::db {

// A page of the library sorted by media_sort_column(sort_key). Limit and offset go to
// SQLite as they are (a negative limit means no limit).
Result<std::vector<MediaItem>> list_media_items(CatalogDb& db, std::int64_t offset,
                                                std::int64_t limit, std::string_view sort_key,
                                                bool ascending);

// A page of the media that pass the filter; the limit is raised to at least 1 and the
// offset to at least 0.
Result<std::vector<MediaItem>> list_media_filtered(CatalogDb& db, std::int64_t offset,
                                                   std::int64_t limit, std::string_view sort_key,
                                                   bool ascending, const MediaFilter& filter);

// The items that match the filter, their summed file sizes and how many have a size:
// what a sort plan of the same filter copies.
Result<MediaTotals> media_totals(CatalogDb& db, const MediaFilter& filter);

// At most 200 items whose file name, scene labels, user tags or transcript hold the
// text as the library search matches it (search_index.h), in id order. An empty text
// matches every item.
Result<std::vector<MediaItem>> search_media_text(CatalogDb& db, std::string_view text);

// At most 20000 items that have both coordinates, or a country or city that is not
// blank; newest capture first, items without a capture time last.
Result<std::vector<MediaItem>> get_media_for_map(CatalogDb& db);

// Up to `limit` (at least 1) items with an id above `after_id`, in id order: the last id
// of one page is the after id of the next.
Result<std::vector<MediaItem>> list_media_after_id(CatalogDb& db, std::int64_t after_id,
                                                   std::int64_t limit);

Result<std::int64_t> count_media_items(CatalogDb& db);
// Rows whose media_type equals the text exactly.
Result<std::int64_t> count_media_by_type(CatalogDb& db, std::string_view media_type);

// Removes the rows of the given paths (paths not catalogued are passed over, a path
// given twice counts once): for each row its face preview files inside
// `face_preview_dir` (face_previews.h), then its tags and the
// row itself (faces and manual person links go with it; memory covers that used it
// become NULL). Returns the number of rows removed. The first failure ends the call;
// rows removed before it stay removed, and each row goes with its tags or not at all.
Result<std::int64_t> delete_media_by_path(CatalogDb& db, const std::vector<std::string>& paths,
                                          const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
