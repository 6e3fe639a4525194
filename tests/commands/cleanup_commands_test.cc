/*
 * Checks the clean-up commands over a catalogue that starts empty for each test: suggestion cards,
 * hub totals, review progress, recipe runs and export presets. Tests put rows in through add_media
 * or plain SQL, send a command by name with JSON arguments, and compare the reply as exact text or
 * parsed. The cards and the hub both report blurry photos and large videos, so some tests ask both
 * over the same rows and compare how they count and how they fail. One test calls a command's
 * function directly, under a stop request already made.
 */
#include "commands/cleanup_commands.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/call_stop.h"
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

// 80 × 1024 × 1024 bytes, the smallest size that counts as a large video: the tests expect exactly
// this to be counted and one byte less to be left out.
constexpr std::int64_t kLargeBytes = 83'886'080;

// The default size is not zero, so a photo wrongly taken for blurry shows in the byte total as
// well as in the count.
MediaItem photo(std::string path, std::optional<double> blur, std::int64_t size = 1000) {
  MediaItem item = photo_at(std::move(path));
  item.blur_score = blur;
  item.file_size = size;
  return item;
}

// Size and duration are optional so that a test can store a video with either one unknown.
// photo_at marks its record as a photo, so media_type has to be overwritten.
MediaItem video(std::string path, std::optional<std::int64_t> size,
                std::optional<double> seconds) {
  MediaItem item = photo_at(std::move(path));
  item.media_type = "video";
  item.file_size = size;
  item.duration_secs = seconds;
  return item;
}

// GoogleTest builds a new object of this class for each test, so every test has its own harness_
// and no rows carry over.
class CleanupCommands : public ::testing::Test {
 protected:
  // A library with something in every clean-up category, and look-alikes just outside
  // each one.
  void add_untidy_library() {
    // Three copies of one file and two of another: three extra files. Blank and
    // missing hashes never group.
    for (const char* name : {"a1", "a2", "a3"}) add_hashed(name, "aaaa");
    for (const char* name : {"b1", "b2"}) add_hashed(name, "bbbb");
    add_hashed("blank1", "");
    add_hashed("blank2", "");
    // It has no blur score either, and an unscored photo must not count as blurry.
    add_media(harness_, photo("/lib/nohash.jpg", std::nullopt));

    // Only these two are blurry candidates: 300 + 200 gives the 500 bytes expected of the hub. The
    // look-alikes below would show in that sum; letting in the protected photo, for one, would
    // make it 50,500.
    add_media(harness_, photo("/lib/soft1.jpg", 0.5, 300));
    add_media(harness_, photo("/lib/soft2.jpg", 2.99, 200));
    MediaItem kept_soft = photo("/lib/kept-soft.jpg", 0.1, 50'000);
    kept_soft.is_protected = true;
    add_media(harness_, kept_soft);
    // The limit is exclusive: 2.99 is blurry, 3.0 is not.
    add_media(harness_, photo("/lib/at-threshold.jpg", 3.0, 70'000));
    // Soft enough, but the blurry category takes photos only. At 10 bytes and one second it stays
    // out of the large videos too.
    MediaItem soft_video = video("/lib/soft.mp4", 10, 1);
    soft_video.blur_score = 0.1;
    add_media(harness_, soft_video);

    // Only the first two count as large: both limits are inclusive, so exactly kLargeBytes and
    // exactly 30 seconds are enough. Each one after them misses by a single condition: 29.9
    // seconds, one byte too few, an unknown duration, an unknown size, or protection.
    add_media(harness_, video("/lib/large.mp4", kLargeBytes, 30.0));
    add_media(harness_, video("/lib/larger.mp4", kLargeBytes + 5, 3600.0));
    add_media(harness_, video("/lib/short.mp4", kLargeBytes, 29.9));
    add_media(harness_, video("/lib/small.mp4", kLargeBytes - 1, 60.0));
    add_media(harness_, video("/lib/no-duration.mp4", kLargeBytes, std::nullopt));
    add_media(harness_, video("/lib/no-size.mp4", std::nullopt, 60.0));
    MediaItem kept_large = video("/lib/kept-large.mp4", kLargeBytes * 2, 60.0);
    kept_large.is_protected = true;
    add_media(harness_, kept_large);

    // Two faces without a name, one named.
    const std::int64_t group = add_media(harness_, photo("/lib/group.jpg", 40.0));
    run_sql(harness_, "INSERT INTO people (id, display_name) VALUES (1, 'Ada')");
    // {0} puts the one photo's id into all three rows. The faces with a NULL person_id are the
    // unnamed ones, so the name_people card shows 2.
    run_sql(harness_, fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, "
                                  "embedding, person_id) VALUES ({0}, '[]', x'', NULL), "
                                  "({0}, '[]', x'', NULL), ({0}, '[]', x'', 1)",
                                  group));
  }

  // A blur score of 50 is far above the limit of 3, so these photos bear on the duplicates card
  // alone.
  void add_hashed(const char* name, const char* hash) {
    MediaItem item = photo(fmt::format("/lib/{}.jpg", name), 50.0);
    item.file_hash = hash;
    add_media(harness_, item);
  }

  DispatchHarness harness_;
};

// The all_good card stands in when no category has a candidate; the hub simply answers zeros.
TEST_F(CleanupCommands, AnEmptyLibraryLooksTidy) {
  EXPECT_EQ(answer(harness_, "list_cleanup_recipes"),
            R"([{"description":"Run a full scan if you added new folders.","id":"all_good",)"
            R"("metric":0,"title":"Library looks tidy"}])");
  EXPECT_EQ(answer(harness_, "get_cleanup_hub_stats_cmd"),
            R"({"blurryCount":0,"blurryBytes":0,"largeVideoCount":0,"largeVideoBytes":0})");
}

TEST_F(CleanupCommands, CardsAndHubCountTheSameCandidates) {
  add_untidy_library();
  // Compared as one text, so the order of the cards is checked along with their wording. The
  // duplicates metric counts extra files, not all files in the groups: (3 - 1) + (2 - 1) = 3.
  EXPECT_EQ(
      answer(harness_, "list_cleanup_recipes"),
      "["
      R"({"description":"About 3 extra files in identical hash groups — safe first step.",)"
      R"("id":"duplicates","metric":3,"title":"Review duplicate copies"},)"
      R"({"description":"2 photos score low on sharpness — optional cleanup.","id":"blurry",)"
      R"("metric":2,"title":"Review softer shots"},)"
      R"({"description":"2 videos over ~80 MB and 30 seconds.","id":"large_video","metric":2,)"
      R"("title":"Large video files"},)"
      R"({"description":"2 unnamed faces to review.","id":"name_people","metric":2,)"
      R"("title":"Name people"}])");
  // The expected text passes through fmt, where doubled braces stand for single ones.
  EXPECT_EQ(answer(harness_, "get_cleanup_hub_stats_cmd"),
            fmt::format(R"({{"blurryCount":2,"blurryBytes":500,"largeVideoCount":2,)"
                        R"("largeVideoBytes":{}}})",
                        kLargeBytes * 2 + 5));
}

TEST_F(CleanupCommands, OnlyCategoriesWithCandidatesGetCards) {
  add_media(harness_, photo("/lib/soft.jpg", 1.0));
  add_media(harness_, video("/lib/large.mp4", kLargeBytes, 31.0));
  std::vector<std::string> ids;
  for (const Json& card : Json::parse(answer(harness_, "list_cleanup_recipes"))) {
    ids.push_back(card.at("id").get<std::string>());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"blurry", "large_video"}));
}

// Sizes too large to sum make the totals' statement fail: the cards go on without the
// blurry card, while the hub's figures, which would be wrong, fail.
TEST_F(CleanupCommands, AnUnreadableTotalDropsItsCardButFailsTheHub) {
  // 2^62 fits a signed 64-bit integer, but two of them make 2^63, one more than its largest value,
  // and SQLite's sum() then raises an error instead of wrapping.
  const std::int64_t huge = std::int64_t{1} << 62;
  add_media(harness_, photo("/lib/soft1.jpg", 1.0, huge));
  add_media(harness_, photo("/lib/soft2.jpg", 1.0, huge));
  add_media(harness_, video("/lib/large.mp4", kLargeBytes, 31.0));
  const Json cards = Json::parse(answer(harness_, "list_cleanup_recipes"));
  // A single card also shows that all_good is not put in for the category that failed.
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].at("id"), "large_video");
  EXPECT_EQ(rejection(harness_, "get_cleanup_hub_stats_cmd"), "integer overflow");
}

// Regression: the two totals were kept together as one figure that held each one's
// outcome, so a total that failed (here: its caller went away while it was counted)
// was kept as a figure and answered again to every later caller until the library
// changed.
TEST_F(CleanupCommands, AFailedTotalIsNotKeptButReadAgainNextTime) {
  // Enough soft photos that counting them outlasts a reader's check for a stop.
  constexpr int kSoft = 2000;
  // One recursive statement writes all the rows, numbered 1 to kSoft, in place of kSoft separate
  // upserts.
  run_sql(harness_, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < {}) INSERT INTO media_items (file_path, file_name, "
                                "media_type, blur_score, file_size) SELECT '/lib/soft' || i || "
                                "'.jpg', 'soft' || i || '.jpg', 'photo', 1.0, 10 FROM n",
                                kSoft));
  {
    // The stop is requested before the scope takes the token, so the call starts with it already
    // set and no second thread is needed. The block ends the scope before the next call, which has
    // to run to its end.
    std::stop_source gone;
    gone.request_stop();
    CallStopScope stopped(gone.get_token());
    EXPECT_FALSE(get_cleanup_hub_stats_cmd(*harness_.state));
  }
  // No row changed since the failed call, so a kept failure would be answered here. The full count
  // is expected instead: 2000 photos of 10 bytes, 20,000 bytes.
  EXPECT_EQ(answer(harness_, "get_cleanup_hub_stats_cmd"),
            fmt::format(R"({{"blurryCount":{},"blurryBytes":{},"largeVideoCount":0,)"
                        R"("largeVideoBytes":0}})",
                        kSoft, kSoft * 10));
}

TEST_F(CleanupCommands, ReviewProgressAddsUpPerCategory) {
  // The reply holds reviewed, archived and a time, which is null until progress is first recorded.
  EXPECT_EQ(answer(harness_, "cleanup_progress_get", R"({"category":"blurry"})"), "[0,0,null]");
  const std::int64_t before = unix_now();
  const auto increment = [&](const char* category, int reviewed, int archived) {
    EXPECT_EQ(answer(harness_, "cleanup_progress_increment",
                     fmt::format(R"({{"category":"{}","reviewedDelta":{},"archivedDelta":{}}})",
                                 category, reviewed, archived)),
              "null");
  };
  increment("blurry", 1, 0);
  increment("blurry", 2, 1);
  // The deltas add up to 1 + 2 reviewed and 0 + 1 archived. The time is only checked against a
  // lower bound, since the clock may move on during the test.
  Json progress = Json::parse(answer(harness_, "cleanup_progress_get", R"({"category":"blurry"})"));
  EXPECT_EQ(progress[0], 3);
  EXPECT_EQ(progress[1], 1);
  EXPECT_GE(progress[2].get<std::int64_t>(), before);
  // A negative delta counts as nothing.
  increment("blurry", -5, 1);
  // Each delta is judged by itself: -5 leaves reviewed at 3, while the archived delta of the same
  // call still raises 1 to 2.
  progress = Json::parse(answer(harness_, "cleanup_progress_get", R"({"category":"blurry"})"));
  EXPECT_EQ(progress[0], 3);
  EXPECT_EQ(progress[1], 2);
  // Categories are taken exactly as given.
  increment(" Blurry ", 4, 4);
  // The first five characters hold both counts; the time after them varies and is cut off.
  EXPECT_EQ(answer(harness_, "cleanup_progress_get", R"({"category":"blurry"})").substr(0, 5),
            "[3,2,");
  EXPECT_EQ(answer(harness_, "cleanup_progress_get", R"({"category":" Blurry "})").substr(0, 5),
            "[4,4,");
}

TEST_F(CleanupCommands, RecipeRunsAreListedNewestFirstFiftyByDefault) {
  const std::int64_t before = unix_now();
  EXPECT_EQ(answer(harness_, "record_recipe_run_cmd",
                   R"({"recipeId":"blurry","ok":true,"detail":null,"affectedCount":4})"),
            "null");
  answer(harness_, "record_recipe_run_cmd",
         R"({"recipeId":"large_video","ok":false,"detail":"disk full","affectedCount":0})");
  // The two runs are recorded back to back and may carry the same start time; the later one must
  // come first all the same.
  const Json runs = Json::parse(answer(harness_, "list_recipe_runs_cmd", R"({"limit":2})"));
  ASSERT_EQ(runs.size(), 2u);
  const Json& newest = runs[0];
  EXPECT_EQ(newest.at("recipeId"), "large_video");
  EXPECT_EQ(newest.at("ok"), false);
  EXPECT_EQ(newest.at("detail"), "disk full");
  EXPECT_GE(newest.at("startedAt").get<std::int64_t>(), before);
  EXPECT_EQ(newest.at("finishedAt"), newest.at("startedAt"));
  EXPECT_EQ(runs[1].at("recipeId"), "blurry");
  EXPECT_EQ(runs[1].at("ok"), true);
  EXPECT_TRUE(runs[1].at("detail").is_null());
  EXPECT_EQ(runs[1].at("affectedCount"), 4);

  // Sixty more rows bring the total to 62, enough for the default limit of 50 to cut the list.
  run_sql(harness_,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
          "INSERT INTO recipe_runs (recipe_id, started_at, ok) SELECT 'old', i, 1 FROM n");
  struct Case {
    const char* arguments;
    std::size_t count;
  };
  // An absent or null limit means 50, and 0 is taken literally. A negative limit lifts the cap, as
  // in SQLite's LIMIT, so -1 gives all 62.
  for (const Case& c : std::vector<Case>{{"{}", 50}, {R"({"limit":null})", 50},
                                         {R"({"limit":0})", 0}, {R"({"limit":-1})", 62},
                                         {R"({"limit":100})", 62}}) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Json::parse(answer(harness_, "list_recipe_runs_cmd", c.arguments)).size(), c.count);
  }
}

TEST_F(CleanupCommands, ExportPresetsAreSavedListedAndDeleted) {
  EXPECT_EQ(answer(harness_, "list_export_presets_cmd"), "[]");
  const std::int64_t before = unix_now();
  // Name and pattern are stored trimmed, the JSON escape \t included, but the criteria keep their
  // outer spaces. They are not parsed either: "not json" is accepted below.
  const std::string first = answer(
      harness_, "save_export_preset_cmd",
      R"({"name":"  Summer\t","pattern":" {year}/{month} ","criteriaJson":" {\"tag\": \"x\"} "})");
  // The same name again is a second preset.
  const std::string second = answer(harness_, "save_export_preset_cmd",
                                    R"({"name":"Summer","pattern":"","criteriaJson":"not json"})");
  EXPECT_NE(first, second);

  Json presets = Json::parse(answer(harness_, "list_export_presets_cmd"));
  ASSERT_EQ(presets.size(), 2u);
  // The save command answers with the bare id as JSON text, so dump() makes the two comparable.
  // The later preset is listed first.
  EXPECT_EQ(presets[0].at("id").dump(), second);
  EXPECT_EQ(presets[1].at("id").dump(), first);
  const Json& saved = presets[1];
  EXPECT_EQ(saved.at("name"), "Summer");
  EXPECT_EQ(saved.at("pattern"), "{year}/{month}");
  EXPECT_EQ(saved.at("criteriaJson"), R"( {"tag": "x"} )");
  EXPECT_GE(saved.at("createdAt").get<std::int64_t>(), before);
  EXPECT_EQ(saved.at("updatedAt"), saved.at("createdAt"));
  EXPECT_EQ(presets[0].at("criteriaJson"), "not json");

  EXPECT_EQ(answer(harness_, "delete_export_preset_cmd", fmt::format(R"({{"id":{}}})", first)),
            "null");
  // Deleting an id that does not exist succeeds too and leaves the other preset alone.
  EXPECT_EQ(answer(harness_, "delete_export_preset_cmd", R"({"id":404})"), "null");
  presets = Json::parse(answer(harness_, "list_export_presets_cmd"));
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].at("id").dump(), second);
}

}  // namespace
}  // namespace sorvi::commands
