#pragma once
// Where the newest `limit` items of the library end, in the order of its newest-first
// lists (newest capture first, items without one last, equal times by id), so that the
// readers of grouped rows (trip_rows.h, event_rows.h) read that many items as a range
// of an index instead of sorting the whole library. Internal to sorvi::analysis.

#include <cstdint>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

// The last item of the newest `limit` (at least 1): its capture time (none: undated
// items are reached, so every dated item is among them) and id.
struct NewestCut {
  std::optional<std::string> captured_at;
  std::int64_t id = 0;
};

// None when the library holds no more than `limit` items. Fails with the database's error.
Result<std::optional<NewestCut>> newest_cut(db::Connection& connection, std::int64_t limit);

}  // namespace sorvi::analysis
