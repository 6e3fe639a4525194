#include "core/analysis/memory_places.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

struct Placed {
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<double> lat;
  std::optional<double> lon;
  std::string kind = "camera";
};

class MemoryPlacesTest : public db::testing::CatalogTest {
 protected:
  void place(const Placed& p) {
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.place_city = p.city;
    item.place_country = p.country;
    item.gps_lat = p.lat;
    item.gps_lon = p.lon;
    item.capture_kind = p.kind;
    add(item);
  }

  MemoryPlaces places(const MediaFilter& filter = {}) {
    Result<MemoryPlaces> found = memory_places(db_, filter);
    EXPECT_TRUE(found) << found.error().full_text();
    return found ? *found : MemoryPlaces{};
  }

  int next_ = 0;
};

TEST_F(MemoryPlacesTest, CountsNamedPlacesAndTheCellsOfPositionsWithoutNames) {
  struct Case {
    const char* name;
    std::vector<Placed> items;
    std::int64_t count;
  };
  const Case cases[] = {
      {"no place at all", {{}, {" ", ""}}, 0},
      {"named places, each pair once",
       {{"Paris", "France"}, {"Paris ", "France"}, {"Nice", "France"}, {std::nullopt, "Norway"}},
       3},
      {"positions without names, one per cell",
       {{.lat = 48.86, .lon = 2.35}, {.lat = 48.861, .lon = 2.352}, {.lat = 35.66, .lon = 139.7}},
       2},
      {"named items with positions by their names",
       {{"Paris", "France", 48.86, 2.35}, {"Paris", "France", 48.9, 2.3}, {.lat = 48.86, .lon = 2.35}},
       2},
      {"a position without its second coordinate is none", {{.lat = 48.86}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM media_items");
    for (const Placed& p : c.items) place(p);
    EXPECT_EQ(places().place_count, c.count);
  }
}

TEST_F(MemoryPlacesTest, SpotsCountItemsByPlaceAndCellAtTheirMeanPosition) {
  place({"Helsinki", "Finland", 60.16, 24.9});
  place({" Helsinki", "Finland", 60.17, 24.92});
  place({"Helsinki", "Finland"});
  place({"Oslo", "Norway"});
  place({"Oslo", "Norway"});
  place({.lat = -33.45, .lon = -70.65});
  place({.city = "Oslo", .country = "Norway", .kind = "screenshot"});

  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot"};
  const MemoryPlaces found = places(personal);
  EXPECT_EQ(found.place_count, 3);
  ASSERT_EQ(found.spots.size(), 4u);
  std::vector<std::string> spots;
  for (const PlaceSpot& spot : found.spots) {
    spots.push_back(fmt::format("{} {} {}", spot.place, spot.lat ? fmt::format("{:.3f}", *spot.lat) : "-", spot.count));
  }
  EXPECT_EQ(spots, (std::vector<std::string>{"Helsinki, Finland 60.165 2", "Oslo, Norway - 2",
                                             " -33.450 1", "Helsinki, Finland - 1"}));
}

TEST(RoundToTenth, RoundsAsTheMapViewsDo) {
  struct Case {
    double value;
    double rounded;
  };
  const Case cases[] = {{48.8566, 48.9}, {48.85, 48.9}, {0.15, 0.2}, {-33.45, -33.4},
                        {-70.65, -70.6}, {-0.04, 0},    {60.149999, 60.1}, {-122.350001, -122.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(round_to_tenth(c.value), c.rounded);
    EXPECT_FALSE(std::signbit(round_to_tenth(-0.04)));
  }
}

}  // namespace
}  // namespace sorvi::analysis
