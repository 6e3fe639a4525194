/*
 * The loader of rows for trips is checked against the general loader of media rows. A small
 * catalog is filled with awkward times and positions, and for each limit the general result is
 * filtered by hand to rows with both coordinates and a time that is not empty. The limit therefore
 * counts rows before filtering, so a trip load may return fewer rows than its limit.
 */
#include "core/analysis/trip_rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

class TripRowsTest : public db::testing::CatalogTest {
 protected:
  void shot(std::optional<std::string> captured_at, std::optional<double> lat,
            std::optional<double> lon, std::optional<std::string> city = std::nullopt) {
    // The counter moves on here, so the lines below see the number after the one in the path: the
    // first shot is 0.jpg with a face count of 1, and every fourth shot is a video.
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.captured_at = std::move(captured_at);
    item.gps_lat = lat;
    item.gps_lon = lon;
    item.place_city = std::move(city);
    item.face_count = next_ % 3;
    if (next_ % 4 == 0) item.media_type = "video";
    add(item);
  }
  int next_ = 0;
};

// No shot lies at coordinate 0 and no face count is -1, so a value lost in loading shows up as a
// difference.
std::string text_of(const MediaRow& row) {
  return fmt::format("{} {} {} {} {} {} {}", row.id, row.captured_at.value_or("-"),
                     row.gps_lat.value_or(0), row.gps_lon.value_or(0), row.face_count.value_or(-1),
                     row.place_label.value_or("-"), row.is_video);
}

// The trips' rows are what the whole library's newest rows give for them, whatever the
// cut, as trips were made from those before.
TEST_F(TripRowsTest, AreTheNewestRowsThatTripsKeep) {
  shot("2024-05-01T10:00:00Z", 60.1, 24.9, "Helsinki");
  shot("2024-05-01T10:00:00Z", 60.2, 24.9);  // the same time: by id
  shot("2024-05-03T10:00:00Z", 60.3, 25.0);
  shot("2024-05-02T10:00:00Z", std::nullopt, 25.0, "Espoo");  // no latitude
  shot("2024-05-04T10:00:00Z", 59.9, 10.7, "Oslo");
  shot(std::nullopt, 60.0, 24.0);  // undated
  shot("", 60.0, 24.0);            // a blank time
  shot("2024-04-30T10:00:00Z", 61.0, 25.0);
  shot("2024-05-01T10:00:00Z", 60.4, 24.8);
  // Times alike in their first 24 bytes or shorter, and runs of places spelled apart.
  shot("2024-05-01T10:00:00.1239Z", 60.5, 24.7, "helsinki ");
  // Date and time to the second take 19 bytes and the fraction five, so this time and the next
  // differ only from byte 25, 'Z' against '+'.
  shot("2024-05-01T10:00:00.1234Z", 60.5, 24.7, "Helsinki");
  shot("2024-05-01T10:00:00.1234+02:00", 60.5, 24.7, "Helsinki");
  shot("2024-05-01T10:00:00.1234Z", 60.5, 24.7, "");
  shot("2024-05-01", 60.6, 24.6, "Helsinki");
  shot("2024-05-01T10", 60.6, 24.6);
  // There are 15 shots, so 20 takes in the whole library, of which 12 rows remain after filtering.
  for (std::int64_t limit : {1, 2, 3, 4, 5, 6, 8, 10, 12, 20}) {
    SCOPED_TRACE(limit);
    Result<std::vector<MediaRow>> all = load_media_rows(db_, limit);
    ASSERT_TRUE(all);
    std::vector<std::string> expected;
    for (const MediaRow& row : *all) {
      if (row.gps_lat && row.gps_lon && row.captured_at && !row.captured_at->empty()) {
        expected.push_back(text_of(row));
      }
    }
    Result<std::vector<MediaRow>> trips = load_trip_rows(db_, limit);
    ASSERT_TRUE(trips) << trips.error().full_text();
    std::vector<std::string> got;
    for (const MediaRow& row : *trips) got.push_back(text_of(row));
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace sorvi::analysis
