#pragma once
// The places of the library for the memories screen's counter and the map, over every
// item the filter keeps: items with a city or a country, or with both coordinates.
//
// - place count: the distinct pairs of trimmed city and country (either may be empty,
//   not both), plus, for items with coordinates but no place name, the distinct cells
//   of their positions (latitude and longitude rounded to a tenth, halves up);
// - spots: items with coordinates, by place text (place_label.h; "" without one) and
//   cell, each spot at the mean position of its items; items without coordinates, by
//   place text alone, without a position. Most items first (equal counts in a fixed
//   order).
//
// Takes the CatalogDb's lock for its one statement; fails with the database's error.
// Given the library's places summary (places_summary.h), a filter the summary answers is
// answered from it instead of reading the rows again.

#include "base/app_error.h"
#include "core/analysis/places_summary.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"
#include "records/media_filter.h"
#include "records/memory_records.h"

namespace sorvi::analysis {

Result<MemoryPlaces> memory_places(db::CatalogDb& db, const MediaFilter& filter,
                                   const PlacesSummary* summary = nullptr);

// The same spots for the map, with the located items furthest north, south, east and
// west (the first read wins ties). Takes the lock for its statements.
Result<MapPlaces> map_places(db::CatalogDb& db, const MediaFilter& filter,
                             const PlacesSummary* summary = nullptr);

// The statement memory_places reads, with its bound values, for tools that time the same
// read elsewhere.
db::BuiltQuery memory_places_query(const MediaFilter& filter);

}  // namespace sorvi::analysis
