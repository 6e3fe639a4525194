#pragma once
// Trips: runs of geotagged shots, in capture order, each within a time gap and a
// distance of the shot before.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/media_row.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

// What the trips list asks for: 12 hours, 250 km, two shots.
inline constexpr std::int64_t kTripGapSeconds = 43'200;
inline constexpr double kTripDistanceKm = 250.0;
inline constexpr std::size_t kTripMinItems = 2;

// Great-circle distance on a sphere of radius 6371 km (haversine), in km.
double haversine_km(double lat1, double lon1, double lat2, double lon2);

// The rows with a latitude, a longitude and a non-empty capture time, sorted stably by
// capture time text, cut into runs: the next shot joins the run unless it lies more
// than `max_distance_km` from the run's last shot or, when both trimmed times are
// RFC 3339, more than `max_gap_seconds` apart from it. Runs of at least `min_items`
// become trips (id "trip:" + media_set_hash of the members, members in capture order,
// start and end the first and last capture texts, centroid the mean position, place
// the dominant place label, title the place or else the dates), newest start first.
std::vector<TripCluster> cluster_trips(std::span<const MediaRow> rows,
                                       std::int64_t max_gap_seconds, double max_distance_km,
                                       std::size_t min_items);

}  // namespace sorvi::analysis
