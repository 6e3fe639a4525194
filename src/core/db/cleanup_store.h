#pragma once
// What the clean-up and export screens keep: review progress per clean-up category and
// the user's saved export presets. Times are whole seconds since 1970 (UTC).
//
// Each function takes the CatalogDb's lock for its one statement and returns the
// database's error as an AppError.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/organise_records.h"

namespace sorvi::db {

struct CleanupProgress {
  std::int64_t reviewed = 0;
  std::int64_t archived = 0;
  std::optional<std::int64_t> last_at;  // time of the last change
  friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};

// The counters of a category (matched exactly); (0, 0, none) when never incremented.
Result<CleanupProgress> get_cleanup_progress(CatalogDb& db, std::string_view category);

// Adds the deltas (a negative one counts as 0) to the category's counters, creating
// them at the deltas, and stamps the change with the current time.
Status add_cleanup_progress(CatalogDb& db, std::string_view category,
                            std::int64_t reviewed_delta, std::int64_t archived_delta);

// Stores a preset as given, created and updated now; result its id.
Result<std::int64_t> insert_export_preset(CatalogDb& db, std::string_view name,
                                          std::string_view pattern,
                                          std::string_view criteria_json);

// Every preset, the latest updated first; of equal times the later saved first.
Result<std::vector<ExportPreset>> list_export_presets(CatalogDb& db);

// Deletes a preset; an id with no row is no error.
Status delete_export_preset(CatalogDb& db, std::int64_t id);

}  // namespace sorvi::db
