#pragma once
// The statement texts of the library's heaviest reads, with the values they bind, as
// the catalogue itself runs them; for tools that time the same work elsewhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db_engine/sqlite.h"
#include "records/media_filter.h"
#include "records/request_records.h"

namespace sorvi::db {

struct BuiltQuery {
  std::string sql;
  std::vector<SqlValue> values;  // for ?1, ?2, ... in order
};

// The statement of list_media_filtered.
BuiltQuery media_filtered_query(std::int64_t offset, std::int64_t limit,
                                std::string_view sort_key, bool ascending,
                                const MediaFilter& filter);

// The statement of get_media_for_map.
BuiltQuery media_for_map_query();

// The statement of calendar_range_counts.
BuiltQuery calendar_range_query(std::string_view start, std::string_view end_exclusive,
                                const MediaFilter& filter, bool use_mtime_fallback);

// The statement of library_calendar_bounds.
BuiltQuery calendar_bounds_query(const MediaFilter& filter, bool use_mtime_fallback);

// The statements of media_month_counts and list_media_month_page; `roots_json` is the
// folder-group function's roots argument, used only when the scope names a folder.
BuiltQuery media_month_counts_query(const MediaScope& scope, std::string_view roots_json);
BuiltQuery media_month_page_query(const MediaScope& scope, std::string_view roots_json,
                                  std::string_view month, std::string_view sort_key,
                                  bool ascending, std::int64_t offset, std::int64_t limit);

// Prepares the query and binds its values.
Result<Statement> prepare_query(Connection& connection, const BuiltQuery& query);

}  // namespace sorvi::db
