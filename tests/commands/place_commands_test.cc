#include "commands/place_commands.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/db/geocode_cache.h"
#include "testing/fake_geocoder.h"

namespace sorvi::commands {
namespace {

using testing::answer;
using testing::DispatchHarness;
using testing::FakeGeocoder;
using testing::GeocoderAnswer;
using testing::run_sql;

// Points the command's geocoder at the fake service while it lives, with online
// look-ups turned on as the user would.
class GeocoderAt {
 public:
  GeocoderAt(const FakeGeocoder& service, DispatchHarness& harness) {
    ::setenv("SORVI_GEOCODER_URL", service.base().c_str(), 1);
    run_sql(harness,
            "INSERT OR REPLACE INTO settings (key, value) VALUES ('place_names_online_lookup', 'true')");
  }
  GeocoderAt(const GeocoderAt&) = delete;
  GeocoderAt& operator=(const GeocoderAt&) = delete;
  ~GeocoderAt() { ::unsetenv("SORVI_GEOCODER_URL"); }
};

// Oslo is known, Atlantis is not, and a search for Broken fails.
GeocoderAnswer search_answer(const std::string& target) {
  if (target.starts_with("/search?q=Oslo&") || target.starts_with("/search?q=OSLO&")) {
    return {.body = R"([{"lat":"59.91","lon":"10.75"}])"};
  }
  if (target.starts_with("/search?q=Broken&")) return {.status = 500, .body = "down"};
  return {.body = "[]"};
}

// Whether the place cache holds the key.
bool cached(DispatchHarness& harness, std::string_view key) {
  auto catalog = harness.state->db->lock();
  EXPECT_TRUE(catalog);
  Result<std::optional<std::pair<double, double>>> row = db::get_place_geocode(**catalog, key);
  EXPECT_TRUE(row);
  return row && row->has_value();
}

TEST(ResolvePlaceCoordinates, TheCacheFirstThenTheServiceOncePerPlace) {
  DispatchHarness harness;
  FakeGeocoder service(search_answer);
  GeocoderAt geocoder(service, harness);
  run_sql(harness,
          "INSERT INTO place_geocode_cache (place_key, lat, lon) VALUES ('paris, france', 48.85, 2.35)");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(answer(harness, "resolve_place_coordinates",
                   R"({"labels":["Paris,  France"," paris, france ","","Broken","Oslo",)"
                   R"("Atlantis","OSLO","Oslo"]})"),
            R"([{"label":"Paris,  France","lat":48.85,"lon":2.35},)"
            R"({"label":"paris, france","lat":48.85,"lon":2.35},)"
            R"({"label":"Oslo","lat":59.91,"lon":10.75},{"label":"OSLO","lat":59.91,"lon":10.75}])");
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[resolve_place_coordinates] Broken: Nominatim search \"Broken\": "),
            std::string::npos)
      << log;
  // Oslo and OSLO share one place key, so one request serves both.
  EXPECT_EQ(service.targets(),
            (std::vector<std::string>{"/search?q=Broken&format=jsonv2&limit=1",
                                      "/search?q=Oslo&format=jsonv2&limit=1",
                                      "/search?q=Atlantis&format=jsonv2&limit=1"}));
  // Only found places are cached: Atlantis and Broken are asked again next time.
  EXPECT_TRUE(cached(harness, "oslo"));
  EXPECT_FALSE(cached(harness, "atlantis"));
  EXPECT_FALSE(cached(harness, "broken"));

  EXPECT_EQ(answer(harness, "resolve_place_coordinates", R"({"labels":["oslo  ","Atlantis"]})"),
            R"([{"label":"oslo","lat":59.91,"lon":10.75}])");
  EXPECT_EQ(service.targets().size(), 4u);
  EXPECT_EQ(service.targets().back(), "/search?q=Atlantis&format=jsonv2&limit=1");
}

TEST(ResolvePlaceCoordinates, WithOnlineLookUpsOffOnlyTheCacheAnswers) {
  DispatchHarness harness;
  FakeGeocoder service(search_answer);
  GeocoderAt geocoder(service, harness);
  run_sql(harness,
          "INSERT OR REPLACE INTO settings (key, value) VALUES ('place_names_online_lookup', 'false');"
          "INSERT INTO place_geocode_cache (place_key, lat, lon) VALUES ('bergen', 60.39, 5.32)");

  EXPECT_EQ(answer(harness, "resolve_place_coordinates", R"({"labels":["Oslo","Bergen"]})"),
            R"([{"label":"Bergen","lat":60.39,"lon":5.32}])");
  EXPECT_TRUE(service.targets().empty());
}

// A look-up waits for the service with the catalogue free, and off the ordered lane: a
// read and a write sent after it are answered while it waits (a map of six pins held
// every call behind it for five seconds).
TEST(ResolvePlaceCoordinates, ALookUpThatWaitsHoldsUpNoCallSentAfterIt) {
  DispatchHarness harness;
  FakeGeocoder service([](const std::string&) { return GeocoderAnswer{.hang = true}; });
  GeocoderAt geocoder(service, harness);

  std::optional<std::future<app::Reply>> resolving =
      harness.send("resolve_place_coordinates", Json::parse(R"({"labels":["Oslo"]})"));
  ASSERT_TRUE(service.wait_for_requests(1));
  std::optional<std::future<app::Reply>> writing =
      harness.send("add_library_folder", Json::parse(R"({"path":"/photos"})"));
  std::optional<std::future<app::Reply>> counting =
      harness.send("get_media_count", Json::object());
  // A guard against a hang, not a measurement.
  const bool answered = writing->wait_for(std::chrono::minutes(1)) == std::future_status::ready &&
                        counting->wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  service.release_hanging();
  EXPECT_TRUE(answered) << "a call sent after the look-up waited for it";
  EXPECT_EQ(testing::wait_for(*writing).body, "null");
  EXPECT_EQ(testing::wait_for(*counting).body, "0");
  EXPECT_EQ(testing::wait_for(*resolving).body, "[]");
}

}  // namespace
}  // namespace sorvi::commands
