#pragma once
// PlacesSummary: the placed items of the whole library added up by run of one stored
// city and country, capture day and cell, read once per state of the catalogue. As the
// map's year slider moves, the map asks for the places of one range of years after
// another; at a million items each such read went through up to a third of a million
// rows one by one (a second for most of the years). The summary is read like the places
// of every item, once, and then answers any range of capture days from its entries, a
// few thousand in a library of events. Its answers are those of the read of the same
// filter, ties included for the whole library; for a range, of equal extremes the item
// the whole library's read meets first wins.

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/places_fold.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_filter.h"

namespace sorvi::analysis {

class PlacesSummary {
 public:
  // Reads the placed items of the catalogue. Takes the lock for its statements: the
  // read, and one per item whose capture time is not of the catalogue's own shapes.
  static Result<PlacesSummary> read(db::CatalogDb& db);

  // Whether the summary answers `filter`: it asks for nothing but, perhaps, a first and
  // a last capture day.
  static bool answers(const MediaFilter& filter);

  // The places of the items `filter` keeps (one answers() accepts). Takes the lock to
  // read the filter's days as the catalogue reads them.
  Result<PlacesScan> fold(db::CatalogDb& db, const MediaFilter& filter) const;

 private:
  struct Cell {
    PlaceCell cell;
    PlaceTally tally;
    PlaceExtremes extremes;
  };
  struct Day {
    std::int32_t day = 0;  // yyyymmdd; 0 for an item without a capture day
    std::int64_t rows = 0;
    std::int64_t unlocated = 0;
    std::vector<Cell> cells;
  };
  struct Run {
    std::string label, key;
    std::vector<Day> days;  // earliest first
  };
  class RunGathering;

  std::vector<Run> runs_;  // in the order the read met them
};

}  // namespace sorvi::analysis
