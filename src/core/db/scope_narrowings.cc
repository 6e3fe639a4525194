#include "core/db/scope_narrowings.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "core/db/capture_day.h"
#include "core/db_engine/id_lists.h"
#include "core/db/placed_media.h"
#include "core/db/search_index.h"
#include "core/db_engine/text_functions.h"

namespace sorvi::db {

namespace {

// A place text as the map's pins name it: the city and the country trimmed of white
// space, joined by ", " when both are there.
constexpr std::string_view kPlaceTextSql =
    "(CASE WHEN trim(COALESCE(place_city, ''), char(32, 9, 10, 13)) != '' AND "
    "trim(COALESCE(place_country, ''), char(32, 9, 10, 13)) != '' "
    "THEN trim(place_city, char(32, 9, 10, 13)) || ', ' || "
    "trim(place_country, char(32, 9, 10, 13)) "
    "ELSE trim(COALESCE(place_city, ''), char(32, 9, 10, 13)) || "
    "trim(COALESCE(place_country, ''), char(32, 9, 10, 13)) END)";

constexpr std::string_view kLocatedSql = "(gps_lat IS NOT NULL AND gps_lon IS NOT NULL)";

// The map's own condition: both coordinates, or a city or a country that is not blank.
// It names the placed-media index's condition first, so the rows come from that index.
const std::string& on_the_map_sql() {
  static const std::string sql = fmt::format(
      "{} AND ((gps_lat IS NOT NULL AND gps_lon IS NOT NULL) OR TRIM(place_country) != '' OR "
      "TRIM(place_city) != '')",
      kPlacedMediaSql);
  return sql;
}

// A position rounds to a cell (a tenth of a degree, halves up, a hair below a half
// counting as one): the cell is floor(10 * position + 0.5 + 1e-9). SQLite's CAST
// truncates toward zero, so the floor of a negative value that is not whole is one less.
std::string cell_of_sql(std::string_view column) {
  const std::string scaled = fmt::format("{} * 10 + 0.5 + 1e-9", column);
  return fmt::format("(CAST(({0}) AS INTEGER) - (({0}) < CAST(({0}) AS INTEGER)))", scaled);
}

// A cell as one text, "latitude,longitude" in tenths, on both sides of the match.
std::string cell_key(const std::array<std::int64_t, 2>& cell) {
  return fmt::format("{},{}", cell[0], cell[1]);
}

std::string cells_json(const std::vector<std::array<std::int64_t, 2>>& cells) {
  std::string json;
  JsonWriter writer(json);
  writer.begin_array();
  for (const auto& cell : cells) writer.string(cell_key(cell));
  writer.end_array();
  return json;
}

class Binder {
 public:
  Binder(FilterSql& conditions, int first_parameter)
      : conditions_(conditions),
        next_(first_parameter + static_cast<int>(conditions.values.size())) {}

  template <typename T>
  int bind(T value) {
    conditions_.values.emplace_back(std::move(value));
    return next_++;
  }

  void add(std::string_view condition) { conditions_.sql += fmt::format(" AND {}", condition); }

  // The number the next value bound will take.
  int next() const { return next_; }

 private:
  FilterSql& conditions_;
  int next_;
};

// A place may join thousands of cells: they are bound as one JSON array of cell keys,
// never written into the statement, whose expression tree SQLite caps.
std::string place_sql(const MapPlace& place, Binder& b) {
  const bool named = place.named && !place.text.empty();
  if (place.cells.empty() && !named) return "0";
  const int text = b.bind(place.text);
  std::vector<std::string> where;
  if (!place.cells.empty()) {
    where.push_back(fmt::format(
        "({} AND ({} || ',' || {}) IN (SELECT value FROM json_each(?{})))", kLocatedSql,
        cell_of_sql("gps_lat"), cell_of_sql("gps_lon"), b.bind(cells_json(place.cells))));
  }
  if (named) where.push_back(fmt::format("NOT {}", kLocatedSql));
  // One place whatever the case its items spell it in, as the map counts it.
  return fmt::format("{}({}) = {}(?{}) AND ({})", kFoldFunction, kPlaceTextSql, kFoldFunction,
                     text, fmt::join(where, " OR "));
}

}  // namespace

void add_scope_narrowings(const MediaScope& scope, int first_parameter, SearchRows rows,
                          FilterSql& conditions, std::string_view ids_within) {
  Binder b(conditions, first_parameter);
  if (scope.search) {
    SearchCondition text = search_text_condition(scope.search->text, b.next(), rows, ids_within);
    for (SqlValue& value : text.values) b.bind(std::move(value));
    std::string match = std::move(text.sql);
    if (!scope.search->hits.empty()) {
      match = fmt::format("({} OR id IN (SELECT value FROM json_each(?{})))", match,
                          b.bind(json_id_array(scope.search->hits)));
    }
    b.add(match);
  }
  if (scope.placed || scope.place) b.add(on_the_map_sql());
  if (scope.place) b.add(place_sql(*scope.place, b));
  if (scope.month_day) {
    b.add(fmt::format("substr({}, 6, 5) = ?{}", kCaptureDaySql, b.bind(*scope.month_day)));
  }
}

}  // namespace sorvi::db
