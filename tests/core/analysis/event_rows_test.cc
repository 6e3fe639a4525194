/*
 * Checks that the event loader returns the same rows, in the same order, as taking the newest
 * media rows, dropping the undated and sorting by capture text. The fixture fills the catalogue
 * with items whose fields vary with a running counter. For each limit the test builds the expected
 * rows from the general loader and compares them as text. Both row lists then go through the same
 * grouping, and the albums must match too.
 */
#include "core/analysis/event_rows.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/analysis/event_albums.h"
#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

class EventRowsTest : public db::testing::CatalogTest {
 protected:
  void shot(std::optional<std::string> captured_at, std::optional<std::string> city = std::nullopt,
            std::optional<std::string> country = std::nullopt) {
    // The increment happens here, so the lines below see the next number: the first item is
    // /lib/0.jpg but takes its fields from 1.
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.captured_at = std::move(captured_at);
    item.place_city = std::move(city);
    item.place_country = std::move(country);
    // Ranges from -1 to 3: the fifth item gets 5 % 5 - 1 = -1.
    if (next_ % 3 != 0) item.face_count = next_ % 5 - 1;
    if (next_ % 4 == 0) item.media_type = "video";
    if (next_ % 7 == 0) item.gps_lat = 60.0;
    add(item);
  }
  int next_ = 0;
};

std::string text_of(const MediaRow& row) {
  // -9 lies outside the counts shot() sets, so a missing count never reads as one of those.
  return fmt::format("{} {} {} {} {} {}", row.id, row.captured_at.value_or("-"),
                     row.face_count.value_or(-9), row.place_label.value_or("-"), row.is_photo,
                     row.is_video);
}

std::string text_of(const EventAlbum& album) {
  return fmt::format("{} {} {} {} {} {} {} [{}]", album.id, album.title,
                     album.start_at.value_or("-"), album.end_at.value_or("-"), album.score,
                     album.place_label.value_or("-"), album.item_count,
                     fmt::join(album.media_ids, ","));
}

// The events' rows are the dated rows among the whole library's newest, in the order
// event albums sort those in, and make the same albums, whatever the cut.
TEST_F(EventRowsTest, AreTheNewestDatedRowsInCaptureOrder) {
  // A busy morning: equal times (by id, whichever was added first), places spelled
  // apart and in runs, items with no place.
  for (int k = 0; k < 16; ++k) {
    // k = 8 gives 10:56 and k = 9 gives 10:03, so insertion order is not capture order.
    const std::string time = fmt::format("2024-05-01T{:02}:{:02}:00Z", 9 + k / 8, (k * 7) % 60);
    shot(time, k % 5 == 0 ? std::optional<std::string>(" Helsinki") : "Helsinki", "Finland");
    if (k % 4 == 1) shot(time, "helsinki", "Finland");
    if (k % 6 == 2) shot(time);
  }
  shot("2024-05-01T09:00:00+02:00", "Espoo");           // the same instant, a later text
  shot("2024-05-01T09:00:00.5Z", std::nullopt, "Finland");
  shot(std::nullopt, "Oslo");  // undated
  shot("", "Oslo");            // a blank time
  shot(" 2024-05-01T12:00:00Z ", "Oslo");  // blanks around
  shot("yesterday", "Oslo");               // a time that does not read
  shot("2024-05-01", "Tampere", "");
  shot("2024-05-01T09", "", "");
  for (int k = 0; k < 13; ++k) shot(fmt::format("2023-01-01T10:{:02}:00Z", 59 - k), "Turku");
  // The test adds 23 + 8 + 13 = 44 items, so limits up to 40 cut and those from 45 on do not.
  for (std::int64_t limit : {1, 2, 3, 5, 8, 13, 20, 30, 40, 45, 50, 60, 100}) {
    SCOPED_TRACE(limit);
    Result<std::vector<MediaRow>> all = load_media_rows(db_, limit);
    ASSERT_TRUE(all);
    std::vector<MediaRow> dated;
    for (const MediaRow& row : *all) {
      if (row.captured_at && !row.captured_at->empty()) dated.push_back(row);
    }
    // Orders by text, not instant; stability keeps equal texts in the order load_media_rows gave
    // them.
    std::ranges::stable_sort(dated, {}, [](const MediaRow& row) { return *row.captured_at; });
    std::vector<std::string> expected;
    for (const MediaRow& row : dated) expected.push_back(text_of(row));
    Result<std::vector<MediaRow>> events = load_event_rows(db_, limit);
    ASSERT_TRUE(events) << events.error().full_text();
    std::vector<std::string> got;
    for (const MediaRow& row : *events) got.push_back(text_of(row));
    EXPECT_EQ(got, expected);

    std::vector<std::string> expected_albums, got_albums;
    for (const EventAlbum& album : group_event_albums(*all, kEventGapHours, kEventMinItems)) {
      expected_albums.push_back(text_of(album));
    }
    for (const EventAlbum& album : group_event_albums(*events, kEventGapHours, kEventMinItems)) {
      got_albums.push_back(text_of(album));
    }
    EXPECT_EQ(got_albums, expected_albums);
    // Small limits can leave both album lists empty and still equal; here the 13 Turku shots, a
    // minute apart, are enough for an album.
    if (limit == 100) {
      EXPECT_FALSE(got_albums.empty());
    }
  }
}

}  // namespace
}  // namespace sorvi::analysis
