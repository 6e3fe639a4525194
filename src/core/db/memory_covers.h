#pragma once
// The cover media item the user chose for a memory bucket (buckets are named by text
// ids the front end makes). A bucket without a chosen cover has no row; a cover whose
// media item was deleted reads as none.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Stores or replaces the bucket's cover; none deletes the bucket's row. A media id that
// names no media item fails with the foreign-key error and keeps the stored cover.
Status memory_bucket_set_cover(CatalogDb& db, std::string_view bucket_id,
                               std::optional<std::int64_t> cover_media_id);

// Every requested bucket id once, with its cover or none. Any number of ids; an empty
// list reads nothing.
Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch(
    CatalogDb& db, const std::vector<std::string>& bucket_ids);

}  // namespace sorvi::db
