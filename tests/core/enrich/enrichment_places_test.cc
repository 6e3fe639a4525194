#include <gtest/gtest.h>

#include <atomic>

#include "core/enrich/enrichment_fixture.h"

namespace sorvi::enrich {
namespace {

using testing::EnrichmentTest;
using testing::GeocoderAnswer;
using Lines = std::vector<std::string>;

class PlaceLookUps : public EnrichmentTest {
 protected:
  PlaceLookUps() {
    service_.answer_with([](const std::string& target) -> GeocoderAnswer {
      if (target.starts_with("/reverse?format=jsonv2&lat=48.8566"))
        return {.body = R"({"address":{"city":"Paris","country":"France"}})"};
      if (target.starts_with("/reverse")) return {.body = R"({"error":"Unable to geocode"})"};
      if (target.starts_with("/search?q=Paris%2C%20France"))
        return {.body = R"([{"lat":"48.8588897","lon":"2.3200410"}])"};
      return {.body = "[]"};
    });
  }

  std::int64_t at(const std::string& name, std::optional<double> lat, std::optional<double> lon,
                  std::optional<std::string> city = {}, std::optional<std::string> country = {}) {
    return item(name, [&](MediaItem& m) {
      m.gps_lat = lat;
      m.gps_lon = lon;
      m.place_city = city;
      m.place_country = country;
    });
  }
};

TEST_F(PlaceLookUps, CachesAnswerRepeatedPlacesAndASecondRunAsksOnlyWhatItMust) {
  at("p1.jpg", 48.856614, 2.3522219);
  at("p2.jpg", 48.8566141, 2.3522221);           // same coordinate key as p1
  at("sea.jpg", 10.5, -30.25, {}, " ");          // blank country: looked up; no address
  at("known.jpg", 60.1, 24.9, {}, "France");     // has a country: left alone
  at("half.jpg", 48.8, std::nullopt, "Paris");   // one coordinate: no place step
  at("named.jpg", {}, {}, "Paris", "France");    // forward look-up of "Paris, France"
  at("same.jpg", {}, {}, "  Paris ", "France");  // same place key: the cache answers
  at("lost1.jpg", {}, {}, "Atlantis");           // the service knows no such place...
  at("lost2.jpg", {}, {}, "atlantis ");          // ...which is asked once per run

  EXPECT_EQ(run_ok(EnrichmentMode::kPlaces).places_ran, 4u);  // p1, p2, sea, named
  EXPECT_EQ(service_.targets(),
            (Lines{"/reverse?format=jsonv2&lat=48.856614&lon=2.3522219&accept-language=en",
                   "/reverse?format=jsonv2&lat=10.5&lon=-30.25&accept-language=en",
                   "/search?q=Paris%2C%20France&format=jsonv2&limit=1",
                   "/search?q=Atlantis&format=jsonv2&limit=1"}));
  for (std::int64_t id : {1, 2}) {
    EXPECT_EQ(row(id).place_country, "France");
    EXPECT_EQ(row(id).place_city, "Paris");
  }
  EXPECT_EQ(row(3).place_country, " ");  // no names found: the row keeps what it had
  EXPECT_EQ(row(4).place_city, std::nullopt);
  EXPECT_EQ(scalar("SELECT group_concat(coord_key || '=' || country || '/' || city, ' ') FROM "
                   "(SELECT * FROM reverse_geocode_cache ORDER BY coord_key)"),
            "10.50000,-30.25000=/ 48.85661,2.35222=France/Paris");
  EXPECT_EQ(scalar("SELECT group_concat(place_key, '|') FROM place_geocode_cache"),
            "paris, france");

  // Again: only the blank country (from the cache) counts, and only the unknown place
  // is asked again.
  EXPECT_EQ(run_ok(EnrichmentMode::kPlaces).places_ran, 1u);
  EXPECT_EQ(service_.targets().size(), 5u);
  EXPECT_EQ(service_.targets().back(), "/search?q=Atlantis&format=jsonv2&limit=1");
}

TEST_F(PlaceLookUps, AFailedLookUpChangesNothingAndIsAskedAgainNextTime) {
  at("p1.jpg", 1.5, 2.5);
  at("p2.jpg", 48.856614, 2.3522219);
  service_.answer_with([](const std::string& target) -> GeocoderAnswer {
    if (target.find("lat=1.5") != std::string::npos) return {.status = 500, .body = "oops"};
    return {.body = R"({"address":{"country":"France"}})"};
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_ok(EnrichmentMode::kFull).places_ran, 1u);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[enrich] geocode media_id=1 err: Nominatim GET 1.5,2.5: HTTP status 500\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(row(1).place_country, std::nullopt);
  EXPECT_EQ(row(2).place_country, "France");
  EXPECT_EQ(scalar("SELECT count(*) FROM reverse_geocode_cache"), "1");
  run_ok(EnrichmentMode::kPlaces);
  EXPECT_EQ(service_.targets().size(), 3u);
}

TEST_F(PlaceLookUps, AServiceThatKeepsFailingIsLeftAloneForTheRestOfTheRun) {
  for (int i = 0; i < 8; ++i) at(fmt::format("p{}.jpg", i), 10 + i, 20);
  at("named.jpg", {}, {}, "Oslo");
  // Fails every way there is: a server error, a refusal, nonsense and silence.
  std::atomic<int> asked{0};
  service_.answer_with([&asked](const std::string&) -> GeocoderAnswer {
    switch (asked++ % 4) {
      case 0: return {.status = 500, .body = ""};
      case 1: return {.status = 429, .body = ""};
      case 2: return {.body = "<html>busy</html>"};
      default: return {.hang = true};
    }
  });
  ::testing::internal::CaptureStderr();
  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kPlaces);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.places_ran, 0u);
  EXPECT_EQ(outcome.media_total, 9u);
  EXPECT_EQ(service_.requests().size(), 5u);
  // Not a quiet "places 0": every item that needed the service failed, and why.
  EXPECT_EQ(outcome.places_failed, 9u);
  EXPECT_EQ(outcome.places_failure, "Nominatim GET 10,20: HTTP status 500");
  EXPECT_NE(log.find("[enrich] geocoder failed 5 times in a row; no more place look-ups this run"),
            std::string::npos)
      << log;
  EXPECT_EQ(event_lines().back(), "9/9 named.jpg");
}

TEST_F(PlaceLookUps, WithOnlineLookUpsOffNoCoordinatesLeaveTheMachine) {
  setting("place_names_online_lookup", "false");
  sql("INSERT INTO reverse_geocode_cache (coord_key, country, city) "
      "VALUES ('48.85661,2.35222', 'France', 'Paris')");
  const std::int64_t cached = at("p1.jpg", 48.856614, 2.3522219);  // named from the cache
  at("sea.jpg", 10.5, -30.25);                                      // would need the service
  at("named.jpg", {}, {}, "Oslo", "Norway");                        // would need the service

  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kPlaces);
  EXPECT_EQ(service_.requests().size(), 0u);
  EXPECT_EQ(outcome.places_ran, 1u);
  EXPECT_EQ(outcome.places_offline, 2u);
  EXPECT_EQ(outcome.places_failed, 0u);
  EXPECT_EQ(row(cached).place_city, "Paris");
  const Lines events = event_lines();
  EXPECT_NE(std::ranges::find(events, "0/3 Online place look-up is off in Settings - only place "
                                      "names already known are used."),
            events.end());
}

// A file renamed or archived while the run looked its place up once got its old row
// back from the run's copy of it: a ghost that the duplicate finder then kept.
TEST_F(PlaceLookUps, NamesGoOnlyIntoTheRowTheItemWasReadFrom) {
  const std::int64_t renamed = at("renamed.jpg", 48.856614, 2.3522219);
  const std::int64_t archived = at("archived.jpg", 10.5, -30.25);
  const std::int64_t kept = at("kept.jpg", 60.5, 24.5);
  service_.answer_with([&](const std::string& target) -> GeocoderAnswer {
    // What the watcher and the archive do while the service is asked.
    if (target.find("lat=48.8") != std::string::npos)
      sql(fmt::format("UPDATE media_items SET file_path = file_path || '.moved' WHERE id = {}",
                      renamed));
    if (target.find("lat=10.5") != std::string::npos)
      sql(fmt::format("DELETE FROM media_items WHERE id = {}", archived));
    return {.body = R"({"address":{"country":"Finland","city":"Espoo"}})"};
  });

  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kPlaces);
  EXPECT_EQ(outcome.places_ran, 1u);
  EXPECT_EQ(scalar("SELECT count(*) FROM media_items"), "2");
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM media_items WHERE file_path LIKE "
                               "'%renamed.jpg' OR file_path LIKE '%archived.jpg'")),
            "0");
  EXPECT_EQ(row(renamed).place_country, std::nullopt);
  EXPECT_EQ(row(kept).place_country, "Finland");
  EXPECT_EQ(row(kept).place_city, "Espoo");
}

}  // namespace
}  // namespace sorvi::enrich
