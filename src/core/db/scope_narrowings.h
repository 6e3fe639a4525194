#pragma once
// The conditions a grid's scope adds to its filter for a search, the map's items, one
// place of the map and a day of the year; and the search's text match, which the text
// search of the search box shares. Pure; no database. Internal to the catalogue.

#include <string>
#include <string_view>

#include "core/db/media_filter_sql.h"
#include "records/request_records.h"

namespace sorvi::db {

// Items whose file name, transcript or scene labels (their JSON text) are LIKE the
// pattern at parameter ?n, or that carry a user tag whose value is.
std::string search_text_match_sql(int n);

// The LIKE pattern of a search text: the text unchanged between two "%" ("%" and "_"
// in it act as wildcards).
std::string search_pattern(std::string_view text);

// Appends the scope's search, placed, place and month-day conditions (each beginning
// " AND ") to `conditions`, numbering their parameters after its values, which start at
// `first_parameter`.
void add_scope_narrowings(const MediaScope& scope, int first_parameter, FilterSql& conditions);

}  // namespace sorvi::db
