#pragma once
// How the places of a set of items are added up, for the memories' counter and the map
// (memory_places.h): the items come run by run, a run being items of one stored city
// and country, either one row at a time as a read gives them or already added up by
// capture day and cell (places_summary.h). Both feed the same fold, so both give the
// same places. Internal to sorvi::analysis.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "base/app_error.h"
#include "core/analysis/place_label.h"
#include "core/analysis/place_runs.h"
#include "core/analysis/row_stream.h"
#include "core/db/query_text.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/row_readers.h"
#include "records/memory_records.h"

namespace sorvi::analysis {

// Items at one place or cell: how many, and the sums of their positions.
struct PlaceTally {
  std::int64_t count = 0;
  double lat_sum = 0;
  double lon_sum = 0;

  void add(const PlaceTally& other) {
    count += other.count;
    lat_sum += other.lat_sum;
    lon_sum += other.lon_sum;
  }
};

// A position's cell: latitude and longitude rounded to a tenth (round_to_tenth).
using PlaceCell = std::pair<double, double>;

// The located items furthest in each direction. Each candidate carries the order in
// which the whole read met it, and of equal values the one met first wins, however the
// candidates were gathered.
struct PlaceExtremes {
  struct Best {
    double value = 0;
    std::optional<std::int64_t> id;
    std::uint64_t order = 0;

    void offer(const Best& other, bool further) {
      if (!other.id) return;
      if (!id || further || (other.value == value && other.order < order)) *this = other;
    }
  };
  Best north, south, east, west;

  void add(std::int64_t id, double lat, double lon, std::uint64_t order) {
    merge({.north = {lat, id, order}, .south = {lat, id, order}, .east = {lon, id, order},
           .west = {lon, id, order}});
  }
  void merge(const PlaceExtremes& other) {
    north.offer(other.north, other.north.value > north.value);
    south.offer(other.south, other.south.value < south.value);
    east.offer(other.east, other.east.value > east.value);
    west.offer(other.west, other.west.value < west.value);
  }
};

// What a fold gives: the places and the located extremes.
struct PlacesScan {
  MemoryPlaces places;
  PlaceExtremes extremes;
};

// Adds up runs of items into places and spots. One thread at a time.
class PlacesFold {
 public:
  // Ends the run before and begins one of items labelled `label` (place_label.h; "" for
  // none) under `key` (place_key; "" for none).
  void begin_run(std::string label, std::string key);
  // `rows` more items of the current run, of which those with a position are added with
  // add_located and the rest with add_unlocated.
  void add_rows(std::int64_t rows) { run_.items += rows; }
  void add_located(const PlaceCell& cell, const PlaceTally& tally) { run_.cells[cell].add(tally); }
  void add_unlocated(std::int64_t count) { run_.unlocated += count; }
  void add_extremes(const PlaceExtremes& extremes) { extremes_.merge(extremes); }

  // Ends the last run; the places, most items first (equal counts in a fixed order).
  PlacesScan finish();

 private:
  void end_run();

  struct Run {
    bool started = false;
    std::string label, key;
    std::int64_t items = 0;
    std::map<PlaceCell, PlaceTally> cells;
    std::int64_t unlocated = 0;
  } run_;
  // Places by key: one place whatever the case its items spell it in.
  PlaceSpellings spellings_;
  std::set<std::string> named_;
  std::set<PlaceCell> unnamed_cells_;
  // By place key and cell; items without coordinates by place key.
  std::map<std::tuple<std::string, double, double>, PlaceTally> located_;
  std::map<std::string, std::int64_t> unlocated_;
  PlaceExtremes extremes_;
};

// Rounded to a tenth with halves up; a fraction a hair below a half counts as one, so
// that 48.85 rounds as the decimal it is written as. The map views round the same way.
double round_to_tenth(double value);

// One row of a read of placed items: its id and, when it has both coordinates and they
// are finite, its position and the position's cell.
struct PlacedRow {
  std::int64_t id = 0;
  bool located = false;
  double lat = 0, lon = 0;
  PlaceCell cell;
};

// Reads `query`, whose first columns are place_city, place_country, gps_lat, gps_lon
// and id, and whose rows come in the order of their place texts (the placed items'
// index): `begin_run(label, key)` at each run of one stored city and country (a
// PlaceRuns), its key made once for the run; then `visit(row, statement)` for each row,
// the statement left on it for the columns that follow. The first
// failing step or visit ends the read with its error. `connection` is a locked
// CatalogDb's (the visit may run other statements on it); given the CatalogDb, the read
// takes its lock.
template <class BeginRun, class Visit>
Status for_each_placed_row(db::Connection& connection, const db::BuiltQuery& query,
                           BeginRun&& begin_run, Visit&& visit) {
  PlaceRuns runs(0);
  return for_each_row(connection, query, [&](const db::Statement& statement) -> Status {
    Result<bool> run = runs.next(statement);
    if (!run) return fail(std::move(run.error()));
    if (*run) {
      std::string label = runs.label().value_or("");
      std::string key = label.empty() ? std::string() : place_key(label);
      begin_run(std::move(label), std::move(key));
    }
    std::optional<double> lat, lon;
    PlacedRow row;
    db::ColumnReader r(statement);
    r.seek(2);
    r.read(lat, &db::Statement::column_optional_real);
    r.read(lon, &db::Statement::column_optional_real);
    r.read(row.id, &db::Statement::column_int);
    if (Result<bool> done = r.finish(true); !done) return fail(std::move(done.error()));
    if (lat && lon && std::isfinite(*lat) && std::isfinite(*lon)) {
      row.located = true;
      row.lat = *lat;
      row.lon = *lon;
      row.cell = {round_to_tenth(*lat), round_to_tenth(*lon)};
    }
    return visit(row, statement);
  });
}

template <class BeginRun, class Visit>
Status for_each_placed_row(db::CatalogDb& db, const db::BuiltQuery& query, BeginRun&& begin_run,
                           Visit&& visit) {
  auto connection = db.lock();
  return for_each_placed_row(*connection, query, std::forward<BeginRun>(begin_run),
                             std::forward<Visit>(visit));
}

}  // namespace sorvi::analysis
