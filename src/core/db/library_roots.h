#pragma once
// The library folders the user added, in the order they were added. Paths are stored
// and compared exactly as passed (letter case and trailing separators included).
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Adds the path; a path already listed keeps its place and time.
Status add_library_root(CatalogDb& db, std::string_view path);

// The paths in the order they were first added.
Result<std::vector<std::string>> list_library_roots(CatalogDb& db);

// Removes the path; returns 1, or 0 when it was not listed.
Result<std::int64_t> remove_library_root(CatalogDb& db, std::string_view path);

}  // namespace sorvi::db
