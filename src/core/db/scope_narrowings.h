#pragma once
// The conditions a grid's scope adds to its filter for a search, the map's items, one
// place of the map and a day of the year. Pure; no database. Internal to the catalogue.

#include <string>
#include <string_view>

#include "core/db/media_filter_sql.h"
#include "core/db/search_index.h"
#include "records/request_records.h"

namespace sorvi::db {

// Appends the scope's search, placed, place and month-day conditions (each beginning
// " AND ") to `conditions`, numbering their parameters after its values, which start at
// `first_parameter`; the search's condition in the form suited to `rows`, within
// `ids_within` when given (search_index.h).
void add_scope_narrowings(const MediaScope& scope, int first_parameter, SearchRows rows,
                          FilterSql& conditions, std::string_view ids_within = {});

}  // namespace sorvi::db
