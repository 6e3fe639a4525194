#include "core/db/calendar_queries.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/media_store.h"
#include "core/db/query_text.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::ids_of;
using testing::photo;

std::string days(const Result<std::vector<CalendarDayCount>>& counts) {
  EXPECT_TRUE(counts) << counts.error().full_text();
  std::string text;
  if (counts) {
    for (const CalendarDayCount& day : *counts) text += fmt::format("{}={} ", day.date, day.count);
  }
  return text;
}

class Calendar : public testing::CatalogTest {
 protected:
  void SetUp() override {
    // 1: 1 May; 2: 3 May at +02:00, which is 2 May in UTC; 3: blank capture time,
    // modified 3 May; 4: no capture time, modified 4 May; 5: an unreadable capture
    // time; 6: 3 May, a video.
    const struct {
      const char* captured;
      const char* modified;
      const char* type;
    } rows[] = {
        {"2024-05-01T10:00:00+00:00", "2024-06-01T00:00:00+00:00", "photo"},
        {"2024-05-03T01:30:00+02:00", nullptr, "photo"},
        {"  ", "2024-05-03T09:00:00+00:00", "photo"},
        {nullptr, "2024-05-04T09:00:00+00:00", "photo"},
        {"sometime", "2024-05-05T09:00:00+00:00", "photo"},
        {"2024-05-03T12:00:00+00:00", nullptr, "video"},
    };
    int n = 0;
    for (const auto& row : rows) {
      MediaItem item = photo(fmt::format("/c/{}.jpg", ++n));
      if (row.captured) item.captured_at = row.captured;
      if (row.modified) item.modified_at = row.modified;
      item.media_type = row.type;
      add(item);
    }
  }
};

TEST_F(Calendar, RangeCountsExcludeTheEndDayAndFallBackOnlyForMissingTimes) {
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-01", "2024-06-01", {}, false)),
            "2024-05-01=1 2024-05-02=1 2024-05-03=1 ");
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-01", "2024-06-01", {}, true)),
            "2024-05-01=1 2024-05-02=1 2024-05-03=2 2024-05-04=1 ");
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-01", "2024-05-03", {}, true)),
            "2024-05-01=1 2024-05-02=1 ");
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-03", "2024-05-03", {}, true)), "");
  MediaFilter videos;
  videos.media_type = "video";
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-01", "2024-06-01", videos, true)),
            "2024-05-03=1 ");
}

TEST_F(Calendar, BoundsOfTheMatchingMedia) {
  Result<std::optional<CalendarBounds>> plain = library_calendar_bounds(db_, {}, false);
  ASSERT_TRUE(plain && *plain);
  EXPECT_EQ((*plain)->min, "2024-05-01");
  EXPECT_EQ((*plain)->max, "2024-05-03");
  EXPECT_EQ((*library_calendar_bounds(db_, {}, true))->max, "2024-05-04");
  MediaFilter nothing;
  nothing.media_type = "none";
  Result<std::optional<CalendarBounds>> none = library_calendar_bounds(db_, nothing, true);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// A capture time stored as the text "now" was read as the present moment: the calendar's
// last day moved to today, and on to tomorrow.
TEST_F(Calendar, ATimeStoredAsNowIsOnNoDay) {
  for (const char* now : {"now", "NOW", " now "}) {
    MediaItem item = photo(fmt::format("/c/{}.jpg", now));
    item.captured_at = now;
    item.modified_at = "2024-05-01T00:00:00+00:00";
    add(item);
  }
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback);
    EXPECT_EQ((*library_calendar_bounds(db_, {}, fallback))->max, fallback ? "2024-05-04" : "2024-05-03");
    EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-06", "9999-01-01", {}, fallback)), "");
  }
}

// The day counts of a month and the first and last day computed a date for every row of
// the library, most of a second at a million items: they are read from the capture-day
// index, and only the days asked for.
TEST_F(Calendar, DaysAreReadFromTheCaptureDayIndex) {
  sql("BEGIN");
  for (int i = 0; i < 3000; ++i) {
    sql(fmt::format("INSERT INTO media_items (file_path, file_name, media_type, captured_at, "
                    "modified_at, capture_kind) VALUES ('/i/{0}.jpg', '{0}.jpg', 'photo', "
                    "'{1}-0{2}-1{3}T10:00:00', '2025-01-01T00:00:00', 'camera')",
                    i, 2005 + i % 20, 1 + i % 9, i % 10));
  }
  sql("COMMIT");
  sql("ANALYZE");
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback);
    const std::string counts =
        plan(calendar_range_query("2019-06-01", "2019-07-01", personal, fallback));
    EXPECT_NE(counts.find("USING COVERING INDEX idx_media_capture_day (<expr>>? AND <expr><?)"),
              std::string::npos)
        << counts;
    const std::string bounds = plan(calendar_bounds_query(personal, fallback));
    // Each end is the first matching entry met walking the index from that end.
    EXPECT_EQ(bounds.find("SCAN media_items\n"), std::string::npos) << bounds;
    EXPECT_NE(bounds.find("USING COVERING INDEX idx_media_capture_day"), std::string::npos)
        << bounds;
    EXPECT_EQ(bounds.find("TEMP B-TREE"), std::string::npos) << bounds;
  }
}

TEST_F(Calendar, MediaOfOneDaySortedByCaptureOrModifiedTime) {
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-03", "date", true, 10, 0, {}, false)),
            (Ids{6}));
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-03", "", true, 10, 0, {}, true)),
            (Ids{3, 6}));
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-03", "captured_at", false, 10, 0, {},
                                                true)),
            (Ids{6, 3}));
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-03", "", true, 1, 1, {}, true)),
            (Ids{6}));
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-03", "", true, 10, 5, {}, true)),
            Ids{});
}

// Indexing dates a file without a capture time in its metadata by the file's time, so
// "Use file date when capture date is missing" changed nothing, and such files (copies
// from messengers, screenshots, scans) never counted as missing a capture date.
TEST_F(Calendar, ItemsDatedOnlyByTheirFileTimeAreOnTheCalendarOnlyWithTheFallback) {
  MediaItem copied = photo("/c/copied.jpg");
  copied.captured_at = copied.modified_at = "2024-05-02T08:00:00+00:00";
  ASSERT_TRUE(upsert_indexed_media_item(db_, copied, {.dated_by_file_time = true}));
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-02", "2024-05-03", {}, false)), "2024-05-02=1 ");
  EXPECT_EQ(days(calendar_range_counts(db_, "2024-05-02", "2024-05-03", {}, true)), "2024-05-02=2 ");
  EXPECT_EQ(ids_of(list_media_for_calendar_date(db_, "2024-05-02", "", true, 10, 0, {}, false)),
            (Ids{2}));
  // With the blank and the missing capture time, three items lack one from their metadata.
  EXPECT_EQ(*count_undated_by_metadata(db_, {}), 3);
  MediaFilter videos;
  videos.media_type = "video";
  EXPECT_EQ(*count_undated_by_metadata(db_, videos), 0);

  // A new row is dated by its file until it is indexed; indexed with a capture time from
  // its metadata, it is dated by that.
  MediaItem scanned = photo("/c/scan.jpg");
  scanned.captured_at = scanned.modified_at = "2024-05-02T09:00:00+00:00";
  ASSERT_TRUE(seed_media_rows(db_, std::vector<MediaItem>{scanned}));
  EXPECT_EQ(*count_undated_by_metadata(db_, {}), 4);
  scanned.captured_at = "2001-02-03T04:05:06+00:00";
  ASSERT_TRUE(upsert_indexed_media_item(db_, scanned, {.dated_by_file_time = false}));
  EXPECT_EQ(*count_undated_by_metadata(db_, {}), 3);
  EXPECT_EQ(days(calendar_range_counts(db_, "2001-02-03", "2001-02-04", {}, false)), "2001-02-03=1 ");
}

TEST_F(Calendar, NewestFirstListsForTheOrganisationJobs) {
  sql("UPDATE media_items SET transcript = 't', scene_tags = '[]', camera_model = 'X'");
  Result<std::vector<MediaItem>> recent = list_media_recent(db_, 100);
  // Capture texts compare byte by byte; rows without one come last by id.
  EXPECT_EQ(ids_of(recent), (Ids{5, 6, 2, 1, 3, 4}));
  EXPECT_FALSE(recent->front().scene_tags);
  EXPECT_FALSE(recent->front().transcript);
  EXPECT_EQ(recent->front().camera_model, "X");

  Result<std::vector<MediaItem>> slim = list_media_slim(db_, 0);
  ASSERT_EQ(ids_of(slim), Ids{5});
  const MediaItem& item = slim->front();
  EXPECT_EQ(item.file_path, "");
  EXPECT_EQ(item.file_name, "");
  EXPECT_FALSE(item.camera_model);
  EXPECT_FALSE(item.modified_at);
  EXPECT_EQ(item.captured_at, "sometime");
  EXPECT_EQ(item.capture_kind, "camera");
}

}  // namespace
}  // namespace sorvi::db
