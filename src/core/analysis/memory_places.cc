/*
 * Answers the place counter and the map from the same scan. Both entry points go through
 * scan_places, which uses the summary's fold when the summary answers the filter and otherwise
 * feeds the rows one by one to a PlacesFold. The counter keeps only the places of the result; the
 * map also turns the ids of the four extremes into whole items, once the scan is over.
 */
#include "core/analysis/memory_places.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/analysis/places_fold.h"
#include "core/db/media_filter_sql.h"
#include "core/db/media_store.h"
#include "core/db/placed_media.h"

namespace sorvi::analysis {

double round_to_tenth(double value) {
  const double tenths = value * 10;
  const double whole = std::floor(tenths);
  const double rounded = (tenths - whole >= 0.5 - 1e-9 ? whole + 1 : whole) / 10;
  return rounded == 0 ? 0 : rounded;  // no -0
}

// for_each_placed_row reads these five columns by position, so their order is fixed. The counts
// need no ORDER BY: the fold joins runs of one key even when they arrive apart.
db::BuiltQuery memory_places_query(const MediaFilter& filter) {
  db::FilterSql conditions = db::build_media_filter_sql(filter, 1);
  return {fmt::format("SELECT place_city, place_country, gps_lat, gps_lon, id FROM media_items "
                      "WHERE {} AND (place_city IS NOT NULL OR place_country IS NOT NULL OR "
                      "(gps_lat IS NOT NULL AND gps_lon IS NOT NULL)){}",
                      db::kPlacedMediaSql, conditions.sql),
          std::move(conditions.values)};
}

namespace {

// The places of the items `filter` keeps, read row by row; the summary when it answers
// the filter.
Result<PlacesScan> scan_places(db::CatalogDb& db, const MediaFilter& filter,
                               const PlacesSummary* summary) {
  if (summary && PlacesSummary::answers(filter)) return summary->fold(db, filter);
  PlacesFold fold;
  std::uint64_t order = 0;
  Status read = for_each_placed_row(
      db, memory_places_query(filter),
      [&](std::string label, std::string key) { fold.begin_run(std::move(label), std::move(key)); },
      [&](const PlacedRow& row, const db::Statement&) -> Status {
        // Counted for located and unlocated rows alike: the fold drops a run whose item count is
        // still zero, along with its cells.
        fold.add_rows(1);
        if (row.located) {
          fold.add_located(row.cell, {1, row.lat, row.lon});
          PlaceExtremes extremes;
          extremes.add(row.id, row.lat, row.lon, order++);
          fold.add_extremes(extremes);
        } else {
          fold.add_unlocated(1);
        }
        return {};
      });
  if (!read) return fail(std::move(read.error()));
  return fold.finish();
}

// No id means that no located item was met, and the map's field stays empty.
Result<std::optional<MediaItem>> item_of(db::CatalogDb& db, const PlaceExtremes::Best& best) {
  if (!best.id) return std::optional<MediaItem>();
  return db::get_media_item_by_id(db, *best.id);
}

}  // namespace

Result<MemoryPlaces> memory_places(db::CatalogDb& db, const MediaFilter& filter,
                                   const PlacesSummary* summary) {
  Result<PlacesScan> scan = scan_places(db, filter, summary);
  if (!scan) return fail(std::move(scan.error()));
  return std::move(scan->places);
}

Result<MapPlaces> map_places(db::CatalogDb& db, const MediaFilter& filter,
                             const PlacesSummary* summary) {
  Result<PlacesScan> scan = scan_places(db, filter, summary);
  if (!scan) return fail(std::move(scan.error()));
  MapPlaces map{.spots = std::move(scan->places.spots)};
  const PlaceExtremes& e = scan->extremes;
  for (auto [best, out] : {std::pair{&e.north, &map.northernmost}, {&e.south, &map.southernmost},
                           {&e.east, &map.easternmost}, {&e.west, &map.westernmost}}) {
    Result<std::optional<MediaItem>> item = item_of(db, *best);
    if (!item) return fail(std::move(item.error()));
    *out = std::move(*item);
  }
  return map;
}

}  // namespace sorvi::analysis
