/*
 * Builds small libraries of shots with chosen times and places, asks the memory commands for
 * trips, albums, covers and scores, and checks the JSON they answer. Shots are described as
 * seconds after a fixed midnight and kilometres north of a fixed point, which add_shot turns into
 * catalogue items, so a case reads as gaps and distances. Each test makes its own DispatchHarness,
 * and the grouping table makes one for every case, since shots left over from another case would
 * join its groups.
 */
#include "commands/memory_commands.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json_codec.h"
#include "base/time_text.h"
#include "command_fixture.h"

namespace sorvi::commands {
namespace {

using testing::add_media;
using testing::answer;
using testing::DispatchHarness;
using testing::photo_at;
using testing::rejection;
using testing::run_sql;

constexpr std::int64_t kMay1 = 1714521600;  // 2024-05-01T00:00:00Z
constexpr std::int64_t kHour = 3600;
// Length of one degree of latitude on a sphere of radius 6371 km: the radius times pi/180, about
// 111.2 km.
constexpr double kKmPerDegree = 6371.0 * 0.017453292519943295;

// A shot `seconds` after midnight of 1 May 2024, `north_km` north of Helsinki.
struct Shot {
  std::int64_t seconds = 0;
  double north_km = 0;
};

// `n` names the file, so it has to differ between the shots of one harness. Only the latitude
// moves, which keeps the conversion from kilometres simple: 300 km north is about 2.7 degrees,
// from 60.17 to about 62.87.
std::int64_t add_shot(DispatchHarness& harness, const Shot& shot, int n) {
  MediaItem item = photo_at(fmt::format("/lib/{}.jpg", n));
  item.captured_at = rfc3339_utc(kMay1 + shot.seconds);
  item.gps_lat = 60.17 + shot.north_km / kKmPerDegree;
  item.gps_lon = 24.94;
  return add_media(harness, item);
}

// `count` shots `step` seconds apart from `start`.
std::vector<Shot> series(int count, std::int64_t step, std::int64_t start = 12 * kHour) {
  std::vector<Shot> shots;
  // Only the time is given, so north_km keeps its default of 0 and the whole series lies at one
  // spot.
  for (int i = 0; i < count; ++i) shots.push_back({start + i * step});
  return shots;
}

// Keeps the order of the answer, so the expected counts pin the order of the groups too; an answer
// of "[]" gives an empty vector.
std::vector<std::uint64_t> item_counts(const std::string& groups) {
  std::vector<std::uint64_t> counts;
  for (const Json& group : Json::parse(groups)) {
    counts.push_back(group.at("itemCount").get<std::uint64_t>());
  }
  return counts;
}

TEST(MemoryCommands, TripsAndAlbumsFollowTheLibraryRules) {
  struct Case {
    const char* name;
    std::vector<Shot> shots;
    std::vector<std::uint64_t> trips;
    std::vector<std::uint64_t> albums;
  };
  std::vector<Shot> paused = series(6, 600);
  // The first six shots end 3000 seconds after noon, at 12:50. Adding 3 hours and 1800 seconds to
  // that starts the next six at 16:20, a pause of exactly 3.5 hours; the series below does the
  // same with 2.5.
  for (const Shot& shot : series(6, 600, 12 * kHour + 3000 + 3 * kHour + 1800)) {
    paused.push_back(shot);
  }
  std::vector<Shot> short_pause = series(6, 600);
  for (const Shot& shot : series(6, 600, 12 * kHour + 3000 + 2 * kHour + 1800)) {
    short_pause.push_back(shot);
  }
  // The cases stand in pairs on either side of a limit. Gaps of 11 and 13 hours enclose the
  // longest one allowed within a trip, and eleven and twelve shots the smallest album. The pause
  // of 3.5 hours leaves two runs of six, each too small for an album, while the trip still holds
  // all 12.
  const std::vector<Case> cases = {
      {"empty library", {}, {}, {}},
      {"one shot is no trip", {{0}}, {}, {}},
      {"13 hours apart never share a trip", {{0}, {13 * kHour}}, {}, {}},
      {"11 hours apart make a trip", {{0}, {11 * kHour}}, {2}, {}},
      {"300 km apart are two places", {{0}, {kHour, 300}}, {}, {}},
      {"eleven shots of an afternoon", series(11, 600), {11}, {}},
      {"twelve shots of an afternoon", series(12, 600), {12}, {12}},
      {"a pause of 3.5 hours cuts the album", paused, {12}, {}},
      {"a pause of 2.5 hours does not", short_pause, {12}, {12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchHarness harness;
    for (std::size_t i = 0; i < c.shots.size(); ++i) add_shot(harness, c.shots[i], int(i));
    EXPECT_EQ(item_counts(answer(harness, "list_trip_clusters_cmd")), c.trips);
    EXPECT_EQ(item_counts(answer(harness, "list_event_albums_cmd")), c.albums);
  }
}

// Grouping reads the newest 500,000 items: older ones fall out of trips and albums.
TEST(MemoryCommands, GroupingIsCutAtHalfAMillionItems) {
  DispatchHarness harness;
  std::vector<std::int64_t> old_ids;
  // Twelve shots a minute apart are just enough for an album, so losing a single one is visible in
  // both answers.
  for (int i = 0; i < 12; ++i) old_ids.push_back(add_shot(harness, {i * 60}, i));
  // Newer shots without a place, four hours apart: no trip and no album of their own.
  const auto add_newer = [&](std::int64_t first, std::int64_t count) {
    // Fills in the rows with one recursive statement, since adding half a million items one by one
    // would be slow. Row i is dated i times 14400 seconds after 01:00 on 1 May, so a higher i is
    // always newer, and its path is made from i, so calls must use ranges that do not overlap.
    run_sql(harness, fmt::format(
                         "WITH RECURSIVE n(i) AS (SELECT {0} UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < {1}) INSERT INTO media_items (file_path, file_name, "
                         "media_type, captured_at) SELECT '/newer/' || i, i, 'photo', "
                         "strftime('%Y-%m-%dT%H:%M:%SZ', {2} + i * 14400, 'unixepoch') FROM n",
                         first, first + count - 1, kMay1 + kHour));
  };
  // 499,988 newer items and the 12 old ones make exactly 500,000, so nothing is cut yet.
  add_newer(1, 500'000 - 12);
  EXPECT_EQ(item_counts(answer(harness, "list_trip_clusters_cmd")), std::vector<std::uint64_t>{12});
  EXPECT_EQ(item_counts(answer(harness, "list_event_albums_cmd")), std::vector<std::uint64_t>{12});

  // The next row, number 499,989, brings the total to 500,001 and pushes out the oldest shot. The
  // trip shrinks to 11, and the album vanishes because eleven shots are too few.
  add_newer(500'000 - 11, 1);
  const Json trips = Json::parse(answer(harness, "list_trip_clusters_cmd"));
  ASSERT_EQ(trips.size(), 1u);
  EXPECT_EQ(trips[0].at("itemCount"), 11);
  EXPECT_EQ(trips[0].at("mediaIds")[0], old_ids[1]);  // the oldest is the one left out
  EXPECT_EQ(answer(harness, "list_event_albums_cmd"), "[]");
}

TEST(MemoryCommands, CoversAreReadForEveryRequestedBucket) {
  DispatchHarness harness;
  const std::int64_t cover = add_media(harness, photo_at("/lib/cover.jpg"));
  const std::int64_t other = add_media(harness, photo_at("/lib/other.jpg"));
  const auto set_cover = [&](const std::string& payload) {
    // Returns the whole reply, unlike `covers`, because one of the calls below is meant to fail
    // and its message is checked.
    return harness.call("memory_bucket_set_cover_cmd", fmt::format(R"({{"payload":{}}})", payload));
  };
  const auto covers = [&](const char* ids) {
    return Json::parse(answer(harness, "memory_bucket_get_covers_batch_cmd",
                              fmt::format(R"({{"payload":{{"bucketIds":{}}}}})", ids)));
  };

  EXPECT_EQ(covers("[]"), Json::object());
  EXPECT_EQ(set_cover(fmt::format(R"({{"bucketId":"a","coverMediaId":{}}})", cover)).body, "null");
  // An id asked for twice gives one key, and a bucket without a cover is answered with null, not
  // left out.
  EXPECT_EQ(covers(R"(["a","b","a"])"), Json::parse(fmt::format(R"({{"a":{},"b":null}})", cover)));

  // Replacing, then clearing with null or by leaving the id out.
  ASSERT_TRUE(set_cover(fmt::format(R"({{"bucketId":"b","coverMediaId":{}}})", cover)).ok);
  ASSERT_TRUE(set_cover(fmt::format(R"({{"bucketId":"b","coverMediaId":{}}})", other)).ok);
  EXPECT_EQ(covers(R"(["b"])"), Json::parse(fmt::format(R"({{"b":{}}})", other)));
  ASSERT_TRUE(set_cover(R"({"bucketId":"b","coverMediaId":null})").ok);
  EXPECT_EQ(covers(R"(["b"])"), Json::parse(R"({"b":null})"));
  ASSERT_TRUE(set_cover(R"({"bucketId":"a"})").ok);
  EXPECT_EQ(covers(R"(["a"])"), Json::parse(R"({"a":null})"));

  // A cover that is no media item is refused and the stored one stays.
  ASSERT_TRUE(set_cover(fmt::format(R"({{"bucketId":"a","coverMediaId":{}}})", cover)).ok);
  const app::Reply missing = set_cover(R"({"bucketId":"a","coverMediaId":999999})");
  EXPECT_FALSE(missing.ok);
  // SQLite's own message reaches the caller unchanged as the body of the failed reply.
  EXPECT_EQ(missing.body, "FOREIGN KEY constraint failed");
  EXPECT_EQ(covers(R"(["a"])"), Json::parse(fmt::format(R"({{"a":{}}})", cover)));

  // The record belongs inside `payload`.
  EXPECT_EQ(rejection(harness, "memory_bucket_set_cover_cmd", R"({"bucketId":"a"})"),
            "invalid args `payload` for command `memory_bucket_set_cover_cmd`: command "
            "memory_bucket_set_cover_cmd missing required key payload");
  EXPECT_EQ(rejection(harness, "memory_bucket_get_covers_batch_cmd", R"({"bucketIds":["a"]})"),
            "invalid args `payload` for command `memory_bucket_get_covers_batch_cmd`: command "
            "memory_bucket_get_covers_batch_cmd missing required key payload");
}

TEST(MemoryCommands, RecomputeScoresEveryItemAndMarksSpareCopies) {
  DispatchHarness harness;
  EXPECT_EQ(answer(harness, "recompute_organization_scores_cmd"), "0");
  MediaItem sharp = photo_at("/lib/sharp.jpg");
  sharp.file_hash = "same";
  sharp.blur_score = 60;
  const std::int64_t keeper = add_media(harness, sharp);
  // The copy shares the hash and differs in its path and blur_score only. With 60 against 10 the
  // first one is kept and the other becomes the spare.
  MediaItem copy = sharp;
  copy.file_path = "/lib/copy.jpg";
  copy.blur_score = 10;
  const std::int64_t spare = add_media(harness, copy);
  add_media(harness, photo_at("/lib/alone.jpg"));

  // The answer is the number of items scored, so the one without a duplicate counts as well.
  EXPECT_EQ(answer(harness, "recompute_organization_scores_cmd"), "3");
  std::map<std::int64_t, Json> by_id;
  const std::string items = answer(harness, "get_media_items",
                                   R"({"offset":0,"limit":10,"sortBy":"","ascending":true})");
  for (const Json& item : Json::parse(items)) {
    by_id[item.at("id").get<std::int64_t>()] = item;
  }
  ASSERT_EQ(by_id.size(), 3u);
  for (const auto& [id, item] : by_id) {
    SCOPED_TRACE(item.at("fileName").get<std::string>());
    EXPECT_TRUE(item.at("highlightScore").is_number());
    // Checked for all three items, so exactly the spare is marked: neither the kept copy nor the
    // item without a twin may be.
    EXPECT_EQ(item.at("isDuplicateExtra"), id == spare);
  }
  EXPECT_LT(by_id[spare].at("highlightScore"), by_id[keeper].at("highlightScore"));
}

}  // namespace
}  // namespace sorvi::commands
