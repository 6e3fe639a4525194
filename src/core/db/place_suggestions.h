#pragma once
// The country and city names of the library for the place pickers: names grouped by
// their trimmed form with ASCII case folded, each given as its greatest trimmed
// spelling (byte order), groups ordered by their newest media row first.
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Up to `limit` country names; with a prefix that is not blank, only names starting
// with it (trimmed; ASCII case ignored; "%", "_" and "\" match themselves).
Result<std::vector<std::string>> list_place_country_suggestions(CatalogDb& db,
                                                                std::string_view prefix,
                                                                std::int64_t limit);

// The same for city names; a country that is not blank keeps the cities of media whose
// trimmed country equals it (ASCII case ignored).
Result<std::vector<std::string>> list_place_city_suggestions(CatalogDb& db, std::string_view prefix,
                                                             std::int64_t limit,
                                                             std::optional<std::string_view> country);

}  // namespace sorvi::db
