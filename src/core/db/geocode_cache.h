#pragma once
// Caches of place look-ups: place labels resolved to coordinates, keyed by the place
// key the caller normalised the label into.
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// (latitude, longitude) of the key, compared exactly, or none.
Result<std::optional<std::pair<double, double>>> get_place_geocode(CatalogDb& db,
                                                                   std::string_view place_key);

// Stores or replaces the key's coordinates, updated now.
Status put_place_geocode(CatalogDb& db, std::string_view place_key, double lat, double lon);

// The text without leading and trailing white space, or none when nothing is left.
std::optional<std::string> trimmed_or_none(std::string_view text);

}  // namespace sorvi::db
