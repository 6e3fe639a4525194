#include "core/analysis/event_albums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_codec.h"
#include "base/time_text.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/media_set_hash.h"

namespace sorvi::analysis {
namespace {

using testing::Ids;
using testing::photo_row;

constexpr std::int64_t kMay1 = 1714521600;  // 2024-05-01T00:00:00Z

struct Shots {
  std::int64_t first_id = 1;
  std::int64_t start = 0;   // seconds after 1 May 2024 00:00 UTC
  std::int64_t count = 12;
  std::int64_t step = 60;   // seconds between shots
};

// `count` shots `step` seconds apart, ids from first_id, appended newest first.
void add_shots(std::vector<MediaRow>& rows, Shots shots) {
  for (std::int64_t k = shots.count; k-- > 0;) {
    rows.push_back(photo_row(shots.first_id + k, std::nullopt,
                             rfc3339_utc(kMay1 + shots.start + k * shots.step)));
  }
}

std::vector<EventAlbum> albums_of(const std::vector<MediaRow>& rows) {
  return group_event_albums(rows, kEventGapHours, kEventMinItems);
}

TEST(EventAlbums, KeepStretchesOfTwelveShotsOrMore) {
  std::vector<MediaRow> rows;
  add_shots(rows, {.count = 11});
  EXPECT_TRUE(albums_of(rows).empty());
  rows.clear();
  add_shots(rows, {.count = 12});
  ASSERT_EQ(albums_of(rows).size(), 1u);
}

TEST(EventAlbums, CutAtPausesLongerThanTheGap) {
  for (std::int64_t pause : {10'800, 10'801}) {
    SCOPED_TRACE(pause);
    std::vector<MediaRow> rows;
    add_shots(rows, {.first_id = 1, .start = 0, .count = 6});
    add_shots(rows, {.first_id = 7, .start = 5 * 60 + pause, .count = 6});
    EXPECT_EQ(albums_of(rows).size(), pause == 10'800 ? 1u : 0u);
  }
}

TEST(EventAlbums, ScoreShotsPerHourAndFaces) {
  struct Case {
    const char* name;
    std::int64_t step;
    std::vector<std::int32_t> faces;  // of the first shots
    double expected;
  };
  const Case cases[] = {
      {"twelve shots in ten minutes, two faces", 50, {1, 1}, 2 * 2 + 10 * 12 / 0.25},
      {"twelve shots over two hours", 7200 / 11, {}, 10 * 12 / (7194.0 / 3600)},
      {"twelve shots at once count one second", 0, {}, 10 * 12 / 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MediaRow> rows;
    add_shots(rows, {.step = c.step});
    for (std::size_t k = 0; k < c.faces.size(); ++k) rows[k].face_count = c.faces[k];
    const std::vector<EventAlbum> albums = albums_of(rows);
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_NEAR(albums[0].score, c.expected, 1e-9);
  }
  EXPECT_EQ(2 * 2 + 10 * 12 / 0.25, 484);

  // Exactly two hours from first to last shot.
  std::vector<MediaRow> rows;
  add_shots(rows, {.count = 11, .step = 720});
  add_shots(rows, {.first_id = 12, .start = 7200, .count = 1});
  EXPECT_DOUBLE_EQ(albums_of(rows).at(0).score, 60.0);

  // A first or last time that is not RFC 3339 counts as one hour.
  rows.clear();
  add_shots(rows, {.count = 12});
  rows.front().captured_at = "2024-05-01T00:11:00";  // the last shot, without a zone
  EXPECT_DOUBLE_EQ(albums_of(rows).at(0).score, 120.0);
}

TEST(EventAlbums, AnUnreadableTimeNeverCuts) {
  std::vector<MediaRow> rows;
  add_shots(rows, {.first_id = 1, .start = 0, .count = 6});
  add_shots(rows, {.first_id = 8, .start = 86'400, .count = 6});
  // Sorts between the two stretches, a day apart; joins the one before, and the one
  // after joins it.
  rows.push_back(photo_row(7, std::nullopt, "2024-05-01T12:00:00"));
  const std::vector<EventAlbum> albums = albums_of(rows);
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].item_count, 13u);
  EXPECT_EQ(albums[0].media_ids.at(6), 7);
}

TEST(EventAlbums, KeepThe48BestInScoreThenTimeOrder) {
  std::vector<MediaRow> rows;
  // 50 events a day apart; event e has e % 5 faces on its first shot.
  for (std::int64_t e = 0; e < 50; ++e) {
    add_shots(rows, {.first_id = e * 100, .start = e * 86'400, .count = 12});
    rows.back().face_count = static_cast<std::int32_t>(e % 5);
  }
  const std::vector<EventAlbum> albums = albums_of(rows);
  ASSERT_EQ(albums.size(), kMaxEventAlbums);
  for (std::size_t k = 1; k < albums.size(); ++k) {
    ASSERT_GE(albums[k - 1].score, albums[k].score);
    if (albums[k - 1].score == albums[k].score) {
      ASSERT_LT(albums[k - 1].start_at, albums[k].start_at);
    }
  }
  // The two dropped are the latest of the lowest score (no faces): days 40 and 45.
  EXPECT_EQ(albums.back().media_ids.front(), 3500);
}

TEST(EventAlbums, FillEveryField) {
  std::vector<MediaRow> rows;
  add_shots(rows, {.count = 12});
  rows[0].place_label = "Oslo, Norway";
  rows[1].place_label = "Oslo, Norway";
  rows[2].place_label = "Bergen, Norway";
  const EventAlbum album = albums_of(rows).at(0);
  const Ids ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(album.media_ids, ids);
  EXPECT_EQ(album.id, media_set_id("event:", ids));
  EXPECT_EQ(album.title, "Oslo, Norway");
  EXPECT_EQ(album.place_label, "Oslo, Norway");
  EXPECT_EQ(album.start_at, "2024-05-01T00:00:00+00:00");
  EXPECT_EQ(album.end_at, "2024-05-01T00:11:00+00:00");

  for (MediaRow& row : rows) row.place_label.reset();
  EXPECT_EQ(to_json_text(albums_of(rows).at(0)),
            R"({"id":")" + media_set_id("event:", ids) +
                R"(","title":"Event","startAt":"2024-05-01T00:00:00+00:00",)"
                R"("endAt":"2024-05-01T00:11:00+00:00","mediaIds":[1,2,3,4,5,6,7,8,9,10,11,12],)"
                R"("score":480.0,"placeLabel":null,"itemCount":12})");
}

}  // namespace
}  // namespace sorvi::analysis
