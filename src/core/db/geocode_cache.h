#pragma once
// Caches of place look-ups: place labels resolved to coordinates, keyed by the place
// key the caller normalised the label into; and coordinates resolved to a country and
// a city, keyed by the coordinate key the geocoding client builds.
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// (latitude, longitude) of the key, compared exactly, or none.
Result<std::optional<std::pair<double, double>>> get_place_geocode(CatalogDb& db,
                                                                   std::string_view place_key);

// Stores or replaces the key's coordinates, updated now.
Status put_place_geocode(CatalogDb& db, std::string_view place_key, double lat, double lon);

// The cached (country, city) of the coordinate key, each trimmed and none when blank;
// none when the key has no row (a row whose parts are both blank gives two nones).
Result<std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>>>
get_reverse_geocode(CatalogDb& db, std::string_view coord_key);

// Stores or replaces the key's country and city (an absent part as ''), updated now.
Status put_reverse_geocode(CatalogDb& db, std::string_view coord_key,
                           std::optional<std::string_view> country,
                           std::optional<std::string_view> city);

// The text without leading and trailing white space, or none when nothing is left.
std::optional<std::string> trimmed_or_none(std::string_view text);

}  // namespace sorvi::db
