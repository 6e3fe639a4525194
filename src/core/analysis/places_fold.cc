/*
 * Gathers the current run in run_ and, when the next one begins or finish() is called, merges it
 * into totals held by place key, so that runs of one place met apart still add up. finish() then
 * turns the totals into spots and the place count.
 */
#include "core/analysis/places_fold.h"

#include <algorithm>

namespace sorvi::analysis {

void PlacesFold::begin_run(std::string label, std::string key) {
  end_run();
  run_ = Run{.started = true, .label = std::move(label), .key = std::move(key)};
}

void PlacesFold::end_run() {
  // A run none of whose items were kept is no place: a summary's run can be met with
  // nothing in the range asked for.
  if (!run_.started || run_.items == 0) return;
  if (!run_.key.empty()) {
    // Weighted by the run's items: five under "Rome" and eight under "ROME" make one place, named
    // "ROME".
    spellings_.add(run_.label, static_cast<std::size_t>(run_.items));
    named_.insert(run_.key);
  }
  for (const auto& [cell, tally] : run_.cells) {
    if (run_.key.empty()) unnamed_cells_.insert(cell);
    located_[{run_.key, cell.first, cell.second}].add(tally);
  }
  // Items with neither a name nor a position, such as those with a blank city text alone, reach no
  // spot and no place count.
  if (run_.unlocated > 0 && !run_.key.empty()) unlocated_[run_.key] += run_.unlocated;
  run_ = Run{};
}

PlacesScan PlacesFold::finish() {
  end_run();
  PlacesScan scan{.extremes = extremes_};
  MemoryPlaces& places = scan.places;
  places.place_count = static_cast<std::int64_t>(named_.size() + unnamed_cells_.size());
  for (const auto& [key, tally] : located_) {
    const auto n = static_cast<double>(tally.count);
    places.spots.push_back(
        {spellings_.spelling(std::get<0>(key)), tally.lat_sum / n, tally.lon_sum / n, tally.count});
  }
  for (const auto& [key, count] : unlocated_) {
    places.spots.push_back({spellings_.spelling(key), std::nullopt, std::nullopt, count});
  }
  // Stable, so equal counts keep the maps' key order, located spots before those without a
  // position.
  std::stable_sort(places.spots.begin(), places.spots.end(),
                   [](const PlaceSpot& a, const PlaceSpot& b) { return a.count > b.count; });
  return scan;
}

}  // namespace sorvi::analysis
