#pragma once
// The contents of many rows read a chunk at a time: the rows whose files a scan no longer
// finds may be a whole library's, a million of them, and their contents are never all
// held at once. Internal to the scan.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/app_error.h"
#include "core/db/carried_rows.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::scan {

inline constexpr std::size_t kRowContentsPerChunk = 4096;

// What each row read is told besides its content.
enum class RowsTold : std::uint8_t {
  kWhatTheyHold,  // whether it holds something of the user's (db::read_row_contents)
  kNothingMore,   // holds_users stays false (db::read_row_contents_alone)
};

// Hands the rows of `ids` (in any order, repeats allowed) to `visit` in id order, at most
// kRowContentsPerChunk at a time; ids without a row are passed over. The catalogue's lock
// is not held while `visit` runs. Fails with the database's error of reading a chunk, or
// with the first failure `visit` returns; the chunks visited before stay visited.
Status for_each_row_content(db::CatalogDb& db, std::span<const std::int64_t> ids, RowsTold told,
                            const std::function<Status(std::span<const db::RowContent>)>& visit);

}  // namespace sorvi::scan
