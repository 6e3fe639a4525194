/*
 * Cuts geotagged rows into trips in one pass over their capture order. cluster_trips keeps the
 * open run as positions into the caller's rows and compares each shot only with the run's last
 * one, so a whole trip may reach much farther than the distance limit. A closed run goes to
 * make_trip, which fills the member fields before the title, because trip_title reads the place
 * label and the start and end texts.
 */
#include "core/analysis/trips.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "core/analysis/capture_order.h"

namespace sorvi::analysis {

namespace {

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr std::size_t kDateCharacters = 10;

// The first `count` characters of the text (all of it when shorter), and whether it
// had that many.
std::pair<std::string_view, bool> leading_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t seen = 0; seen < count; ++seen) {
    if (pos >= text.size()) return {text, false};
    decode_utf8(text, pos);
  }
  return {text.substr(0, pos), true};
}

std::string trip_title(const TripCluster& trip) {
  if (trip.place_label) return *trip.place_label;
  const auto [start, start_long] = leading_characters(*trip.start_at, kDateCharacters);
  const auto [end, end_long] = leading_characters(*trip.end_at, kDateCharacters);
  if (start_long && end_long && start != end) {
    return std::string(start) + " \u2192 " + std::string(end);
  }
  return std::string(start);
}

// Needs at least one member, each with both coordinates: they are dereferenced, and the mean
// divides by the count.
TripCluster make_trip(std::span<const MediaRow> rows, const std::vector<std::size_t>& members) {
  TripCluster trip;
  fill_member_fields(trip, "trip:", rows, members);
  double lat = 0;
  double lon = 0;
  for (std::size_t member : members) {
    lat += *rows[member].gps_lat;
    lon += *rows[member].gps_lon;
  }
  trip.centroid_lat = lat / static_cast<double>(members.size());
  trip.centroid_lon = lon / static_cast<double>(members.size());
  trip.title = trip_title(trip);
  return trip;
}

}  // namespace

double haversine_km(double lat1, double lon1, double lat2, double lon2) {
  const double phi1 = lat1 * kRadiansPerDegree;
  const double phi2 = lat2 * kRadiansPerDegree;
  const double half_dphi = std::sin((phi2 - phi1) / 2);
  const double half_dlambda = std::sin((lon2 * kRadiansPerDegree - lon1 * kRadiansPerDegree) / 2);
  const double h =
      half_dphi * half_dphi + std::cos(phi1) * std::cos(phi2) * half_dlambda * half_dlambda;
  // One degree along a meridian: h is sin(0.5°)², about 0.0000762, which gives about 111.2 km.
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(h));
}

std::vector<TripCluster> cluster_trips(std::span<const MediaRow> rows,
                                       std::int64_t max_gap_seconds, double max_distance_km,
                                       std::size_t min_items) {
  const std::vector<std::size_t> order = in_capture_order(
      rows, [](const MediaRow& row) { return row.gps_lat && row.gps_lon; });
  std::vector<TripCluster> trips;
  std::vector<std::size_t> run;
  std::optional<CaptureInstant> last_time;
  auto close_run = [&] {
    // With `min_items` 0 an empty run would pass the first test; the second keeps it from
    // make_trip.
    if (run.size() >= min_items && !run.empty()) trips.push_back(make_trip(rows, run));
    run.clear();
  };
  for (std::size_t at : order) {
    const MediaRow& row = rows[at];
    const std::optional<CaptureInstant> time = read_trimmed_capture_time(*row.captured_at);
    if (!run.empty()) {
      const MediaRow& last = rows[run.back()];
      // The order is by text, so times with different offsets can run backwards: 09:00:00Z sorts
      // before 10:00:00+02:00, an hour earlier, hence the absolute value. A gap of exactly the
      // limit still joins.
      const bool time_split = last_time && time &&
                              std::abs(whole_seconds_between(*last_time, *time)) > max_gap_seconds;
      const double distance =
          haversine_km(*last.gps_lat, *last.gps_lon, *row.gps_lat, *row.gps_lon);
      // A distance that is not a number (a NaN position) joins nothing.
      if (time_split || !(distance <= max_distance_km)) close_run();
    }
    run.push_back(at);
    // An unreadable time is kept as none, so the next shot is judged by distance alone.
    last_time = time;
  }
  // No later shot closes the last run.
  close_run();
  std::stable_sort(trips.begin(), trips.end(), [](const TripCluster& a, const TripCluster& b) {
    return *a.start_at > *b.start_at;
  });
  return trips;
}

}  // namespace sorvi::analysis
