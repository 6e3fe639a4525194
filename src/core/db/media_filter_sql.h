#pragma once
// The library filter as SQL: conditions over media_items with numbered parameters
// that start at a number the caller chooses, and the values to bind to them. Every
// value the user sent is bound, never spliced into the text. Pure; no database.

#include <cstdint>
#include <string>
#include <vector>

#include "core/db_engine/sqlite.h"
#include "records/media_filter.h"

namespace sorvi::db {

struct FilterSql {
  // Empty when no condition applies, else " AND " and the conditions joined by
  // " AND ", so it can follow "WHERE 1=1" or any condition of the caller's.
  std::string sql;
  // One value per placeholder, in placeholder order: a caller numbers the parameters
  // it places after the filter from first + values.size().
  std::vector<SqlValue> values;
};

// The conditions of the filter, in a fixed order, each only when its field asks for
// it: mediaType and indoorOutdoor unless empty or exactly "all"; the blur, aesthetic,
// size and duration bounds; hasPeople and isProtected both ways (a NULL face count or
// flag counts as 0); one condition per person (filter_person_ids) matching a face or a
// manual link; the text fields trimmed and skipped when blank, places compared without
// ASCII case; the capture day range by the capture time or, when that is blank, the
// modification time; a scene label scoring at least 0.12; the capture kinds excluded
// (filter_capture_kinds); the ids listed in idIn.
//
// An idIn list longer than kLongIdList goes as one parameter holding a JSON array, so
// that no list can outgrow the parameters of one statement.
FilterSql build_media_filter_sql(const MediaFilter& filter, int first_parameter);

inline constexpr std::size_t kLongIdList = 1000;

// The people the filter asks for: personIds sorted ascending without repeats when it
// is not empty (personId is then ignored), else personId, else none.
std::vector<std::int64_t> filter_person_ids(const MediaFilter& filter);

// The excluded capture kinds, each trimmed of white space, blank ones dropped; order
// and repeats kept.
std::vector<std::string> filter_capture_kinds(const std::vector<std::string>& kinds);

}  // namespace sorvi::db
