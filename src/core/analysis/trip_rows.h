#pragma once
// The rows trips are made of, read without the rest of the library: of the newest
// `limit` items (load_media_rows' order: newest capture first, items without one last,
// equal times by id), those with both coordinates and a capture time, in that same
// order, with the fields trips and their buckets read (id, media type, capture time,
// position, face count, place label) and no others. Read from the index of placed items
// (placed_media.h) and the newest-first index, so the cost follows the placed items,
// not the whole library.
//
// Takes the CatalogDb's lock for its statements; fails with the database's error.

#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/media_row.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::analysis {

Result<std::vector<MediaRow>> load_trip_rows(db::CatalogDb& db, std::int64_t limit);

}  // namespace sorvi::analysis
