#include "core/analysis/memory_places.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "core/analysis/place_label.h"
#include "core/analysis/row_stream.h"
#include "core/db/media_filter_sql.h"
#include "core/db/placed_media.h"
#include "core/db/media_store.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

using db::Statement;

struct Spot {
  std::int64_t count = 0;
  double lat_sum = 0;
  double lon_sum = 0;
};

}  // namespace

double round_to_tenth(double value) {
  const double tenths = value * 10;
  const double whole = std::floor(tenths);
  const double rounded = (tenths - whole >= 0.5 - 1e-9 ? whole + 1 : whole) / 10;
  return rounded == 0 ? 0 : rounded;  // no -0
}

db::BuiltQuery memory_places_query(const MediaFilter& filter) {
  db::FilterSql conditions = db::build_media_filter_sql(filter, 1);
  return {fmt::format("SELECT place_city, place_country, gps_lat, gps_lon, id FROM media_items "
                      "WHERE {} AND (place_city IS NOT NULL OR place_country IS NOT NULL OR "
                      "(gps_lat IS NOT NULL AND gps_lon IS NOT NULL)){}",
                      db::kPlacedMediaSql, conditions.sql),
          std::move(conditions.values)};
}

namespace {

// The located items furthest in each direction, by id; the first found wins ties.
struct Extremes {
  struct Best {
    double value = 0;
    std::optional<std::int64_t> id;
  };
  Best north, south, east, west;

  void add(std::int64_t id, double lat, double lon) {
    const auto take = [id](Best& best, double value, bool further) {
      if (!best.id || further) best = {value, id};
    };
    take(north, lat, lat > north.value);
    take(south, lat, lat < south.value);
    take(east, lon, lon > east.value);
    take(west, lon, lon < west.value);
  }
};

struct PlacesScan {
  MemoryPlaces places;
  Extremes extremes;
};

Result<PlacesScan> scan_places(db::CatalogDb& db, const MediaFilter& filter) {
  const db::BuiltQuery query = memory_places_query(filter);

  // Places by key (place_key): one place whatever the case its items spell it in.
  PlaceSpellings spellings;
  std::set<std::string> named;
  std::set<std::pair<double, double>> unnamed_cells;
  // By place key and cell; items without coordinates by place key.
  std::map<std::tuple<std::string, double, double>, Spot> located;
  std::map<std::string, Spot> unlocated;
  Extremes extremes;

  // The index gives the rows in the order of their place texts: a run of rows of one
  // city and country is named once, and counted towards its spelling and its spots at
  // its end, instead of every row's texts being trimmed, joined, lower-cased and
  // looked up (a third of a million rows at a million items).
  struct Run {
    bool started = false;
    std::string city, country;  // as stored, to tell the next run
    std::string label, key;     // key "" without a name
    std::size_t items = 0;
    std::map<std::pair<double, double>, Spot> cells;
    Spot unlocated;
  } run;
  const auto end_run = [&] {
    if (!run.started) return;
    if (!run.key.empty()) {
      spellings.add(run.label, run.items);
      named.insert(run.key);
    }
    for (const auto& [cell, spot] : run.cells) {
      if (run.key.empty()) unnamed_cells.insert(cell);
      Spot& kept = located[{run.key, cell.first, cell.second}];
      kept.count += spot.count;
      kept.lat_sum += spot.lat_sum;
      kept.lon_sum += spot.lon_sum;
    }
    if (run.unlocated.count > 0) unlocated[run.key].count += run.unlocated.count;
  };
  Status read = for_each_row(db, query, [&](const Statement& row) -> Status {
    const std::string_view city = row.column_bytes(0);
    const std::string_view country = row.column_bytes(1);
    if (!run.started || city != run.city || country != run.country) {
      std::optional<std::string> c, k;
      db::ColumnReader r(row);
      r.read(c, &Statement::column_optional_text);
      r.read(k, &Statement::column_optional_text);
      if (Result<bool> done = r.finish(true); !done) return fail(std::move(done.error()));
      end_run();
      run = Run{.started = true, .city = c.value_or(""), .country = k.value_or("")};
      run.label = place_label(c, k).value_or("");
      if (!run.label.empty()) run.key = place_key(run.label);
    }
    std::optional<double> lat, lon;
    std::int64_t id = 0;
    db::ColumnReader r(row);
    r.seek(2);
    r.read(lat, &Statement::column_optional_real);
    r.read(lon, &Statement::column_optional_real);
    r.read(id, &Statement::column_int);
    if (Result<bool> done = r.finish(true); !done) return fail(std::move(done.error()));

    ++run.items;
    if (lat && lon && std::isfinite(*lat) && std::isfinite(*lon)) {
      Spot& spot = run.cells[{round_to_tenth(*lat), round_to_tenth(*lon)}];
      ++spot.count;
      spot.lat_sum += *lat;
      spot.lon_sum += *lon;
      extremes.add(id, *lat, *lon);
    } else if (!run.key.empty()) {
      ++run.unlocated.count;
    }
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  end_run();

  PlacesScan scan{.extremes = extremes};
  MemoryPlaces& places = scan.places;
  places.place_count = static_cast<std::int64_t>(named.size() + unnamed_cells.size());
  for (const auto& [key, spot] : located) {
    const auto n = static_cast<double>(spot.count);
    places.spots.push_back(
        {spellings.spelling(std::get<0>(key)), spot.lat_sum / n, spot.lon_sum / n, spot.count});
  }
  for (const auto& [key, spot] : unlocated) {
    places.spots.push_back({spellings.spelling(key), std::nullopt, std::nullopt, spot.count});
  }
  std::stable_sort(places.spots.begin(), places.spots.end(),
                   [](const PlaceSpot& a, const PlaceSpot& b) { return a.count > b.count; });
  return scan;
}

Result<std::optional<MediaItem>> item_of(db::CatalogDb& db, const Extremes::Best& best) {
  if (!best.id) return std::optional<MediaItem>();
  return db::get_media_item_by_id(db, *best.id);
}

}  // namespace

Result<MemoryPlaces> memory_places(db::CatalogDb& db, const MediaFilter& filter) {
  Result<PlacesScan> scan = scan_places(db, filter);
  if (!scan) return fail(std::move(scan.error()));
  return std::move(scan->places);
}

Result<MapPlaces> map_places(db::CatalogDb& db, const MediaFilter& filter) {
  Result<PlacesScan> scan = scan_places(db, filter);
  if (!scan) return fail(std::move(scan.error()));
  MapPlaces map{.spots = std::move(scan->places.spots)};
  const Extremes& e = scan->extremes;
  for (auto [best, out] : {std::pair{&e.north, &map.northernmost}, {&e.south, &map.southernmost},
                           {&e.east, &map.easternmost}, {&e.west, &map.westernmost}}) {
    Result<std::optional<MediaItem>> item = item_of(db, *best);
    if (!item) return fail(std::move(item.error()));
    *out = std::move(*item);
  }
  return map;
}

}  // namespace sorvi::analysis
