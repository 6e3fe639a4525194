/*
 * Shots are built in memory at chosen seconds and distances, then clustered into trips with the
 * standard thresholds. The tests check where a trip splits, which rows count, and how ids, titles,
 * places, centres and JSON follow from the members. The set hash and place labels that trips are
 * built from are pinned separately.
 */
#include "core/analysis/trips.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_codec.h"
#include "base/time_text.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/media_set_hash.h"
#include "core/analysis/place_label.h"

namespace sorvi::analysis {
namespace {

using testing::Ids;
using testing::photo_row;

constexpr std::int64_t kMay1 = 1714521600;  // 2024-05-01T00:00:00Z
// Earth's radius times one degree in radians, about 111.19 km. All shots share longitude 0, so
// dividing a distance by this gives the latitude that lies that far north.
constexpr double kKmPerDegree = 6371.0 * 0.017453292519943295;

// A geotagged shot `seconds` after midnight of 1 May 2024, `north_km` north of (0, 0).
MediaRow shot(std::int64_t id, std::int64_t seconds, double north_km = 0,
              std::optional<std::string> city = {}, std::optional<std::string> country = {}) {
  MediaRow row = photo_row(id, std::nullopt, rfc3339_utc(kMay1 + seconds));
  row.gps_lat = north_km / kKmPerDegree;
  row.gps_lon = 0;
  row.place_label = place_label(city, country);
  return row;
}

std::vector<Ids> trip_members(const std::vector<TripCluster>& trips) {
  std::vector<Ids> members;
  for (const TripCluster& trip : trips) members.push_back(trip.media_ids);
  return members;
}

// The expected results below rest on these thresholds: a gap of up to 12 hours, a hop of up to 250
// km and at least two shots.
std::vector<TripCluster> trips_of(const std::vector<MediaRow>& rows) {
  return cluster_trips(rows, kTripGapSeconds, kTripDistanceKm, kTripMinItems);
}

// The exact digits pin the id format: the order of the members must not matter, and the prefix
// stays outside the hash.
TEST(MediaSetHash, IsSipHash13OfTheSortedIds) {
  const std::vector<std::int64_t> ordered{1, 2, 3};
  const std::vector<std::int64_t> shuffled{3, 1, 2};
  EXPECT_EQ(media_set_id("trip:", ordered), "trip:8acb65135d8f2da1");
  EXPECT_EQ(media_set_id("trip:", shuffled), "trip:8acb65135d8f2da1");
  EXPECT_EQ(media_set_id("event:", shuffled), "event:8acb65135d8f2da1");
  EXPECT_NE(media_set_hash(std::vector<std::int64_t>{1, 2}), media_set_hash(ordered));
}

TEST(ClusterTrips, SplitsByTimeAndDistanceFromTheShotBefore) {
  struct Case {
    const char* name;
    std::vector<MediaRow> rows;
    std::vector<Ids> expected;
  };
  // Going from kilometres to degrees and back may round slightly above 250, so the case stays a
  // hair below; the last check of this test confirms the distance is within the limit.
  const double just_250 = 250.0 - 1e-9;
  // 43,200 seconds is exactly 12 hours, which still joins. In the hop case the ends lie 600 km
  // apart, yet each step is only 200 km.
  const Case cases[] = {
      {"12 hours apart exactly: one trip", {shot(1, 0), shot(2, 43'200)}, {{1, 2}}},
      {"a second more: two lone shots", {shot(1, 0), shot(2, 43'201)}, {}},
      {"250 km apart within an hour: one trip", {shot(1, 0), shot(2, 3600, just_250)}, {{1, 2}}},
      {"251 km apart: two lone shots", {shot(1, 0), shot(2, 3600, 251)}, {}},
      {"each hop counts, not the whole way",
       {shot(1, 0), shot(2, 3600, 200), shot(3, 7200, 400), shot(4, 10'800, 600)},
       {{1, 2, 3, 4}}},
      {"one shot is no trip", {shot(1, 0)}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trip_members(trips_of(c.rows)), c.expected);
  }
  EXPECT_LE(haversine_km(0, 0, just_250 / kKmPerDegree, 0), 250.0);
}

TEST(ClusterTrips, OnlyGeotaggedShotsWithATimeTakePart) {
  // Shots 2, 3 and 4 each lose one required value; 1 and 5 remain, 240 seconds apart, and form a
  // trip across them.
  std::vector<MediaRow> rows = {shot(1, 0), shot(2, 60), shot(3, 120), shot(4, 180), shot(5, 240)};
  rows[1].gps_lat.reset();
  rows[2].gps_lon.reset();
  rows[3].captured_at = "";
  EXPECT_EQ(trip_members(trips_of(rows)), (std::vector<Ids>{{1, 5}}));

  // A time that is not RFC 3339 splits nothing: the distance alone decides.
  rows = {shot(1, 0), shot(2, 0), shot(3, 100'000)};
  // Shots 1 and 3 are almost 28 hours apart and would split on their own. This one sorts between
  // them, and neither gap to it can be measured.
  rows[1].captured_at = "2024-05-01T12:00:00";  // no zone; sorts between the others
  EXPECT_EQ(trip_members(trips_of(rows)), (std::vector<Ids>{{1, 2, 3}}));
}

TEST(ClusterTrips, FillsEachTripNewestFirst) {
  // The gaps within the older trip are 40,000, 40,000 and 43,000 seconds, all under 43,200; the
  // next, 259,000 seconds, starts a new trip.
  const std::vector<MediaRow> rows = {
      // Newest first, as loaded: a weekend in Rome, then a day trip with no place.
      shot(6, 5 * 86'400 + 3600), shot(5, 5 * 86'400),
      shot(4, 173'000, 1, "Rome", "Italy"), shot(3, 130'000, 2, " Rome ", "Italy"),
      shot(2, 90'000, 3, "Naples", "Italy"), shot(1, 50'000, 0, "Rome", "Italy"),
  };
  const std::vector<TripCluster> trips = trips_of(rows);
  ASSERT_EQ(trips.size(), 2u);
  // Trips come newest first, but the members within a trip run oldest first.
  EXPECT_EQ(trips[0].media_ids, (Ids{5, 6}));
  EXPECT_EQ(trips[0].title, "2024-05-06");
  EXPECT_EQ(trips[0].place_label, std::nullopt);

  const TripCluster& rome = trips[1];
  EXPECT_EQ(rome.media_ids, (Ids{1, 2, 3, 4}));
  // The id is computed here from the reverse order, so it must depend on the set alone.
  EXPECT_EQ(rome.id, media_set_id("trip:", Ids{4, 3, 2, 1}));
  // Three of the four shots are labelled Rome once blanks are trimmed, against one for Naples.
  EXPECT_EQ(rome.title, "Rome, Italy");
  EXPECT_EQ(rome.place_label, "Rome, Italy");
  EXPECT_EQ(rome.start_at, "2024-05-01T13:53:20+00:00");
  EXPECT_EQ(rome.end_at, "2024-05-03T00:03:20+00:00");
  // The shots lie 1, 2, 3 and 0 km north, so the mean is 1.5 km, in degrees.
  EXPECT_NEAR(rome.centroid_lat, 6 / kKmPerDegree / 4, 1e-12);
  EXPECT_EQ(rome.item_count, 4u);

  // Without places a trip over several days is titled by its first and last dates.
  std::vector<MediaRow> unnamed = rows;
  for (MediaRow& row : unnamed) row.place_label.reset();
  // Removing the labels leaves the split unchanged, so index 1 is still the older trip.
  EXPECT_EQ(trips_of(unnamed)[1].title, "2024-05-01 \u2192 2024-05-03");
  // The whole text is compared, so key names, their order and the null for a missing place are all
  // fixed.
  EXPECT_EQ(to_json_text(trips_of(unnamed)[0]),
            R"({"id":")" + media_set_id("trip:", Ids{5, 6}) +
                R"(","title":"2024-05-06","startAt":"2024-05-06T00:00:00+00:00",)"
                R"("endAt":"2024-05-06T01:00:00+00:00","mediaIds":[5,6],"centroidLat":0.0,)"
                R"("centroidLon":0.0,"placeLabel":null,"itemCount":2})");
}

// A blank part counts as missing and leaves no stray comma; with neither part there is no label,
// rather than an empty one.
TEST(PlaceLabels, JoinCityAndCountry) {
  EXPECT_EQ(place_label(" Paris ", std::nullopt), "Paris");
  EXPECT_EQ(place_label("", " France"), "France");
  EXPECT_EQ(place_label("Paris", "France"), "Paris, France");
  EXPECT_EQ(place_label(" ", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sorvi::analysis
