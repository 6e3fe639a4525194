#pragma once
// Where the newest `limit` items of the library end, in the order of its newest-first
// lists (newest capture first, items without one last, equal times by id), so that the
// readers of grouped rows (trip_rows.h, event_rows.h) read that many items as a range
// of an index instead of sorting the whole library. Internal to sorvi::analysis.

#include <cstdint>

#include "base/app_error.h"
#include "core/db/query_text.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

// The condition that keeps, of the items with a capture time, those among the newest
// `limit` (at least 1): after the last one's capture time, or at that time up to its
// id, a range of the capture-time index. It follows other conditions (it begins with
// " AND") and binds ?1 and ?2; it is empty, with no values, when every dated item is
// among them. Fails with the database's error.
Result<db::BuiltQuery> among_newest_dated(db::Connection& connection, std::int64_t limit);

}  // namespace sorvi::analysis
