#pragma once
// The items that have a place: a city, a country or a latitude. The catalogue keeps an
// index of these (schema.cc) holding the columns that the figures of places read, so a
// query that names this condition as one of its terms reads them from the index alone,
// whatever narrower condition it adds. Internal to the catalogue's readers.

#include <string_view>

namespace sorvi::db {

inline constexpr std::string_view kPlacedMediaSql =
    "(place_city IS NOT NULL OR place_country IS NOT NULL OR gps_lat IS NOT NULL)";

}  // namespace sorvi::db
