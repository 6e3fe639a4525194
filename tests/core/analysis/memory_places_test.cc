/*
 * Checks how catalogue items are gathered into places and map spots, through memory_places(),
 * map_places() and round_to_tenth(). Items with a name are grouped by it, ignoring case and outer
 * spaces, and items with only a position are grouped by cell. A spot also separates the located
 * items of a place from those without a position, so one place can give several spots. The tests
 * fill the table through place() or plain SQL and compare the counts, names and positions that
 * come back.
 */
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

// Many cases fill this by position, as in {"Paris", "France", 48.86, 2.35}, so the order of the
// fields matters.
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
    // Paths are numbered from 0 in order of insertion, and the map test below names its furthest
    // items by them.
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.place_city = p.city;
    item.place_country = p.country;
    item.gps_lat = p.lat;
    item.gps_lon = p.lon;
    item.capture_kind = p.kind;
    add(item);
  }

  // A failed query is recorded and gives an empty result, so the comparisons after it still run.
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
  // A country alone is a place, blank names are none. In the case of named items with positions,
  // both Paris items count once by name although their positions differ, and the unnamed item on
  // the same spot adds its cell: 1 + 1 = 2.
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
      // Counted twice here and once on the map (13 places against 11).
      {"one place whatever the case of its name",
       {{"Washington", "USA"}, {"WASHINGTON", "USA"}, {"washington", "usa"}, {"Ébène", "Mauritius"},
        {"ÉBÈNE", "MAURITIUS"}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each has to start from an empty table.
    sql("DELETE FROM media_items");
    for (const Placed& p : c.items) place(p);
    EXPECT_EQ(places().place_count, c.count);
  }
}

TEST_F(MemoryPlacesTest, SpotsCountItemsByPlaceAndCellAtTheirMeanPosition) {
  place({"Helsinki", "Finland", 60.16, 24.9});
  place({" Helsinki", "Finland", 60.17, 24.92});
  // The same place without a position: it adds no place but makes a spot of its own.
  place({"Helsinki", "Finland"});
  place({"Oslo", "Norway"});
  place({"Oslo", "Norway"});
  place({.lat = -33.45, .lon = -70.65});
  place({.city = "Oslo", .country = "Norway", .kind = "screenshot"});

  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot"};
  const MemoryPlaces found = places(personal);
  // Helsinki, Oslo and the unnamed cell. There are four spots because Helsinki has one with a
  // position and one without.
  EXPECT_EQ(found.place_count, 3);
  ASSERT_EQ(found.spots.size(), 4u);
  std::vector<std::string> spots;
  for (const PlaceSpot& spot : found.spots) {
    spots.push_back(fmt::format("{} {} {}", spot.place, spot.lat ? fmt::format("{:.3f}", *spot.lat) : "-", spot.count));
  }
  // 60.165 is the mean of 60.16 and 60.17. The third entry starts with a space because a spot
  // without a name has an empty place. Oslo counts 2, its screenshot being filtered out.
  EXPECT_EQ(spots, (std::vector<std::string>{"Helsinki, Finland 60.165 2", "Oslo, Norway - 2",
                                             " -33.450 1", "Helsinki, Finland - 1"}));
}

TEST_F(MemoryPlacesTest, APlaceIsNamedByTheSpellingMostOfItsItemsCarry) {
  place({"WASHINGTON", "USA", 38.9, -77.03});
  place({"Washington", "USA", 38.9, -77.03});
  place({"Washington", "USA"});
  place({"Washington", "USA"});
  place({"washington", "usa"});
  const MemoryPlaces found = places();
  EXPECT_EQ(found.place_count, 1);
  std::vector<std::string> spots;
  for (const PlaceSpot& spot : found.spots) {
    spots.push_back(fmt::format("{} {} {}", spot.place, spot.lat ? "located" : "-", spot.count));
  }
  // "Washington" is carried by three of the five items. The located spot alone holds one
  // "WASHINGTON" and one "Washington", so the spelling is settled over the whole place and then
  // used for both spots.
  EXPECT_EQ(spots, (std::vector<std::string>{"Washington, USA - 3", "Washington, USA located 2"}));
}

TEST(RoundToTenth, RoundsAsTheMapViewsDo) {
  struct Case {
    double value;
    double rounded;
  };
  // Halves go up, towards positive infinity: 48.85 gives 48.9 but -33.45 gives -33.4. Just past
  // the half, -122.350001 goes to -122.4.
  const Case cases[] = {{48.8566, 48.9}, {48.85, 48.9}, {0.15, 0.2}, {-33.45, -33.4},
                        {-70.65, -70.6}, {-0.04, 0},    {60.149999, 60.1}, {-122.350001, -122.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(round_to_tenth(c.value), c.rounded);
    // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign of the zero needs a check of its
    // own.
    EXPECT_FALSE(std::signbit(round_to_tenth(-0.04)));
  }
}

}  // namespace
}  // namespace sorvi::analysis

namespace sorvi::analysis {
namespace {

// The map counts every placed item (its old read stopped at the newest 20,000), and
// names the located items furthest in each direction.
TEST_F(MemoryPlacesTest, TheMapCountsEveryPlacedItemAndItsFurthestItems) {
  // Inserts 20,005 items at one position, a minute apart going back in time. Their paths start
  // with "p" and cannot clash with those of place().
  sql(R"(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20005)
    INSERT INTO media_items (file_path, file_name, media_type, captured_at, place_city,
                             place_country, gps_lat, gps_lon)
    SELECT printf('/lib/p%05d.jpg', i), 'p.jpg', 'photo',
           strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d minutes', i)),
           'Paris', 'France', 48.85, 2.35 FROM n;
  )");
  place({"Reykjavik", "Iceland", 64.15, -21.94});
  place({.lat = -54.8, .lon = -68.3});
  place({"Tokyo", "Japan", 35.68, 139.7});
  place({"Oslo", "Norway"});
  Result<MapPlaces> map = map_places(db_, {});
  ASSERT_TRUE(map) << map.error().full_text();
  std::int64_t total = 0;
  for (const PlaceSpot& spot : map->spots) total += spot.count;
  // 20,005 + 4: Oslo has no position but is counted by its name.
  EXPECT_EQ(total, 20009);
  ASSERT_FALSE(map->spots.empty());
  EXPECT_EQ(map->spots.front().place, "Paris, France");
  EXPECT_EQ(map->spots.front().count, 20005);
  ASSERT_TRUE(map->northernmost && map->southernmost && map->easternmost && map->westernmost);
  // Reykjavik was placed first (0), the unnamed position second (1) and Tokyo third (2). The
  // unnamed one is both southernmost, at -54.8, and westernmost, at -68.3 against -21.94.
  EXPECT_EQ(map->northernmost->file_path, "/lib/0.jpg");
  EXPECT_EQ(map->southernmost->file_path, "/lib/1.jpg");
  EXPECT_EQ(map->easternmost->file_path, "/lib/2.jpg");
  EXPECT_EQ(map->westernmost->file_path, "/lib/1.jpg");

  // No item here is a video: an empty selection succeeds, with no spots and no furthest item.
  Result<MapPlaces> none = map_places(db_, MediaFilter{.media_type = "video"});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->spots.empty());
  EXPECT_FALSE(none->northernmost);
}

}  // namespace
}  // namespace sorvi::analysis
