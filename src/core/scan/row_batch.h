#pragma once
// Writing indexed rows a few at a time in one transaction, with the outcome each row
// would have had on its own: when any write of a batch fails, the batch is rolled back
// and its rows are written one by one, so one bad row never costs the others theirs.
// Internal to the scan.
//
// The transaction spans several catalogue calls, so `db` must be used by nobody else
// while a batch is written (the scan's private catalogue). One thread at a time.

#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/media_reading.h"

namespace sorvi::scan {

// Writes every file's row with its extras (upsert_indexed_media_item); the status of
// each, in order.
std::vector<Status> write_rows(db::CatalogDb& db, std::span<const MediaContent> rows);

}  // namespace sorvi::scan
