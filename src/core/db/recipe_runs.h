#pragma once
// The history of clean-up recipe runs. Times are whole seconds since 1970 (UTC).
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/organise_records.h"

namespace sorvi::db {

// Records a run that started and finished now (the clock is read before the lock).
Status record_recipe_run(CatalogDb& db, std::string_view recipe_id, bool ok,
                         std::optional<std::string_view> detail, std::int64_t affected_count);

// Up to `limit` runs (a negative limit: all), latest start first; of runs started in
// the same second the later recorded first.
Result<std::vector<RecipeRun>> list_recipe_runs(CatalogDb& db, std::int64_t limit);

}  // namespace sorvi::db
