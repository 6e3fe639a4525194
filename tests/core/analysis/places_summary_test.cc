/*
 * Two ways of answering a question about places are compared: reading the item rows afresh, and
 * using a summary read once for the library. The fixture fills the catalog with random rows, then
 * passes each random filter to the map and memory functions, first without the summary and then
 * with it. Results are turned into text before comparison, so that legitimate differences among
 * ties can be left out. A separate test without a database covers which filters the summary
 * accepts at all.
 */
#include "core/analysis/places_summary.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/analysis/memory_places.h"
#include "core/analysis/place_label.h"
#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

// Random libraries of placed and unplaced items, with capture times as files give them
// (missing, blank, "now", a leading blank, with and without a time or zone) over a few
// days and years, asked for their places over random ranges of days: the summary gives
// what reading the rows gives.
class PlacesSummaryTest : public db::testing::CatalogTest {
 protected:
  template <class T>
  const T& pick(const std::vector<T>& choices) {
    // The distribution includes both ends, hence the minus one. An empty list would wrap that
    // bound round to the largest size and index out of range, so every list needs at least one
    // choice.
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
  }

  // A missing value becomes the bare SQL keyword, distinct from an empty string in quotes. The
  // text is not escaped, so choices must hold no single quote.
  std::string text(const std::optional<std::string>& value) {
    return value ? fmt::format("'{}'", *value) : "NULL";
  }

  // The number only makes the path and name distinct; each other varying column is drawn on its
  // own, so a city may come with a country it does not lie in.
  void add_random_item(int n) {
    // Spellings that differ only in case or outer blanks, with accented letters among them, test
    // that both ways group places alike.
    const std::vector<std::optional<std::string>> cities = {
        std::nullopt, "Oslo", "OSLO", " Oslo", "Paris", "", "  ", "Ébène", "ÉBÈNE"};
    const std::vector<std::optional<std::string>> countries = {std::nullopt, "Norway", "norway",
                                                               "France", "Mauritius", ""};
    // The zoned times matter near midnight: 23:30 at -05:00 on 4 March is already 04:30 on 5 March
    // in UTC. The last two have the shape of a date but name no real day.
    const std::vector<std::optional<std::string>> captured = {
        std::nullopt,         "",
        " ",                  "now",
        "NOW",                " 2021-03-04T10:00:00",
        "2020-12-31T23:59:59", "2021-01-01T00:00:00",
        "2021-03-04T10:00:00+02:00", "2021-03-04",
        "2021-03-05 08:00",   "2022-07-01T12:00:00Z",
        "2019-02-28T10:00:00", "not a time",
        "2021-03-04 ",        "2021-03-04T10:00:00  ",
        "2021-03-04T",        "2021-03-04T23:30:00-05:00",
        "2021-02-30",         "2021-13-01T10:00:00"};
    const std::vector<std::optional<std::string>> modified = {
        std::nullopt, "2021-03-04T09:00:00Z", "2018-05-05T05:05:05Z", "now"};
    // Latitude and longitude are drawn separately, so some rows get only half a position. 59.91 is
    // listed twice to come up two times in seven, which makes shared spots and ties more frequent.
    const std::vector<std::optional<double>> lats = {std::nullopt, 59.91, 59.95, 48.85,
                                                     -20.16, 59.91, 0.0};
    const std::vector<std::optional<double>> lons = {std::nullopt, 10.75, 10.71, 2.35, 57.5, 10.75};
    const auto number = [](const std::optional<double>& v) {
      return v ? fmt::format("{}", *v) : std::string("NULL");
    };
    sql(fmt::format(
        "INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at, "
        "place_city, place_country, gps_lat, gps_lon) VALUES ('/lib/{0}.jpg', '{0}.jpg', "
        "'photo', {1}, {2}, {3}, {4}, {5}, {6})",
        n, text(pick(captured)), text(pick(modified)), text(pick(cities)), text(pick(countries)),
        number(pick(lats)), number(pick(lons))));
  }

  // The two bounds are drawn independently, so the first day may fall after the last and the range
  // may be empty.
  MediaFilter random_range() {
    const std::vector<std::optional<std::string>> bounds = {
        std::nullopt, "",           "  ",         "2021-01-01", "2021-03-04", " 2021-03-04 ",
        "2021-12-31", "2020-01-01", "2022-12-31", "2021-03-04 23:59", "soon"};
    return MediaFilter{.captured_after = pick(bounds), .captured_before = pick(bounds)};
  }

  // The fixed seed makes a failure repeatable with the same build; adding or removing a draw
  // changes every library after it.
  std::mt19937 random_{7};
};

// Spots as text: place (by key where equal counts may name it either way), cell
// position to nine places, count; in the fold's order.
std::vector<std::string> spots_of(const std::vector<PlaceSpot>& spots, bool by_key) {
  std::vector<std::string> out;
  for (const PlaceSpot& spot : spots) {
    out.push_back(fmt::format("{}|{}|{}|{}", by_key ? place_key(spot.place) : spot.place,
                              spot.lat ? fmt::format("{:.9f}", *spot.lat) : "-",
                              spot.lon ? fmt::format("{:.9f}", *spot.lon) : "-", spot.count));
  }
  return out;
}

// An extreme item: its id where ties must fall alike, else how far it lies in its
// direction.
std::string extreme_of(const std::optional<MediaItem>& item, bool by_id,
                       std::optional<double> MediaItem::*coordinate) {
  if (!item) return "none";
  if (by_id) return std::to_string(item->id);
  // -999 lies outside both coordinate ranges, so an item lacking the coordinate cannot pass for
  // one that has it.
  return fmt::format("{}", ((*item).*coordinate).value_or(-999));
}

TEST_F(PlacesSummaryTest, AnswersEveryRangeOfDaysAsReadingTheRowsDoes) {
  for (int library = 0; library < 12; ++library) {
    sql("DELETE FROM media_items");
    // Zero is included, so an empty library can be tested too.
    const int items = std::uniform_int_distribution<int>(0, 80)(random_);
    for (int n = 0; n < items; ++n) add_random_item(n);
    // The summary is read after the inserts and serves all 25 questions, so the rows must stay
    // unchanged until the next library.
    Result<PlacesSummary> summary = PlacesSummary::read(db_);
    ASSERT_TRUE(summary) << summary.error().full_text();

    for (int ask = 0; ask < 25; ++ask) {
      const MediaFilter filter = ask == 0 ? MediaFilter{} : random_range();
      SCOPED_TRACE(fmt::format("library {} of {} items, from '{}' to '{}'", library, items,
                               filter.captured_after.value_or("(none)"),
                               filter.captured_before.value_or("(none)")));
      ASSERT_TRUE(PlacesSummary::answers(filter));
      // Of the whole library the read and the summary meet the rows in one order, so
      // even ties fall alike.
      const bool whole = ask == 0;
      Result<MapPlaces> read = map_places(db_, filter);
      Result<MapPlaces> summed = map_places(db_, filter, &*summary);
      ASSERT_TRUE(read && summed);
      // The lists are not sorted first: the order of the spots is part of what must agree.
      EXPECT_EQ(spots_of(summed->spots, !whole), spots_of(read->spots, !whole));
      // Each extreme is paired with the coordinate that decides it, so one loop body checks all
      // four directions.
      for (auto [member, coordinate] :
           {std::pair{&MapPlaces::northernmost, &MediaItem::gps_lat},
            {&MapPlaces::southernmost, &MediaItem::gps_lat},
            {&MapPlaces::easternmost, &MediaItem::gps_lon},
            {&MapPlaces::westernmost, &MediaItem::gps_lon}}) {
        // In a partial range two items at latitude 59.95 may tie for northernmost and either may
        // be returned, so only the coordinate is compared there.
        EXPECT_EQ(extreme_of((*summed).*member, whole, coordinate),
                  extreme_of((*read).*member, whole, coordinate));
      }
      Result<MemoryPlaces> counted = memory_places(db_, filter);
      Result<MemoryPlaces> counted_summed = memory_places(db_, filter, &*summary);
      ASSERT_TRUE(counted && counted_summed);
      EXPECT_EQ(counted_summed->place_count, counted->place_count);
    }
  }
}

TEST(PlacesSummaryFilters, AnswersOnlyARangeOfCaptureDays) {
  struct Case {
    const char* name;
    MediaFilter filter;
    bool answers;
  };
  // One further condition is enough to refuse a filter, even beside a valid range of days, as the
  // Norway case shows.
  const Case cases[] = {
      {"every item", {}, true},
      {"a range of days", {.captured_after = "2021-01-01", .captured_before = "2021-12-31"}, true},
      {"a first day only", {.captured_after = "2021-01-01"}, true},
      {"a media type", {.media_type = "photo"}, false},
      {"a range of one country", {.place_country = "Norway", .captured_after = "2021-01-01"}, false},
      {"excluded capture kinds", {.exclude_capture_kinds = {"screenshot"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlacesSummary::answers(c.filter), c.answers);
  }
}

}  // namespace
}  // namespace sorvi::analysis
