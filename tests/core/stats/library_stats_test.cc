#include "core/stats/library_stats.h"

#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/call_stop.h"
#include "base/json_codec.h"
#include "core/db/catalog_fixture.h"

namespace sorvi::stats {
namespace {

using db::testing::photo;

class LibraryStats : public db::testing::CatalogTest {
 protected:
  Result<HomeStats> stats() { return library_stats(db_); }

  // A dated photo at a path of its own with the changes `edit` makes.
  template <class Edit>
  std::int64_t add_photo(Edit edit) {
    MediaItem item = photo(fmt::format("/lib/{}.jpg", next_++));
    item.captured_at = "2024-05-01T10:00:00Z";
    edit(item);
    return add(item);
  }

  int next_ = 0;
};

TEST_F(LibraryStats, AnEmptyLibraryIsPerfectlyHealthy) {
  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  EXPECT_EQ(to_json_text(*figures),
            R"({"mediaCount":0,"photoCount":0,"videoCount":0,"duplicateExtraFiles":0,)"
            R"("blurryPhotoCount":0,"missingDateCount":0,"unnamedFacesCount":0,)"
            R"("momentsLabelCount":0,"topPlaces":[],"topScenes":[],"libraryHealthScore":100})");
}

TEST_F(LibraryStats, CountsEachFigureByItsOwnRule) {
  // Duplicates: three rows share one hash and two another; null, blank and unique
  // hashes never count.
  using Hash = std::optional<std::string>;
  for (const Hash& hash : {Hash("aaa"), Hash("aaa"), Hash("aaa"), Hash("bbb"), Hash("bbb"),
                           Hash("ccc"), Hash("  "), Hash("  "), Hash()}) {
    add_photo([&](MediaItem& m) { m.file_hash = hash; });
  }
  // Blur: photos the viewer calls "Soft" (below 3) count; a sharp photo, one at the
  // boundary, a video or a photo without a score do not.
  for (double blur : {2.99, 0.0, 3.0, 53.3}) {
    add_photo([&](MediaItem& m) { m.blur_score = blur; });
  }
  add_photo([](MediaItem& m) {
    m.media_type = "video";
    m.blur_score = 3;
  });
  // Dates: missing and blank capture times count, and one that is only the file's time
  // (a copy from a messenger, a screenshot: its metadata has none).
  add_photo([](MediaItem& m) { m.captured_at.reset(); });
  add_photo([](MediaItem& m) { m.captured_at = " "; });
  const std::int64_t copied = add_photo([](MediaItem&) {});
  sql(fmt::format("UPDATE media_items SET dated_by_file_time = 1 WHERE id = {}", copied));
  // Faces: only those without a person.
  const std::int64_t with_faces = add_photo([](MediaItem&) {});
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Ann')");
  sql(fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id) "
                  "VALUES ({0}, '[]', x'00', NULL), ({0}, '[]', x'00', NULL), "
                  "({0}, '[]', x'00', 1)",
                  with_faces));

  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  EXPECT_EQ(figures->media_count, 18);
  EXPECT_EQ(figures->photo_count, 17);
  EXPECT_EQ(figures->video_count, 1);
  EXPECT_EQ(figures->duplicate_extra_files, 3);
  EXPECT_EQ(figures->blurry_photo_count, 2);
  EXPECT_EQ(figures->missing_date_count, 3);
  EXPECT_EQ(figures->unnamed_faces_count, 2);
  EXPECT_EQ(figures->library_health_score, 100);
}

TEST_F(LibraryStats, RanksPlacesAndSceneLabels) {
  struct Place {
    std::optional<std::string> city, country;
    int rows;
  };
  // Helsinki in two countries is one entry; a blank city falls back to the trimmed
  // country; rows with neither are not ranked.
  for (const Place& p : {Place{"Helsinki", "Finland", 3}, Place{" Helsinki ", "Elsewhere", 1},
                         Place{"  ", " Iceland ", 3}, Place{std::nullopt, "Iceland", 2},
                         Place{"Rome", std::nullopt, 1}, Place{"", "", 2}}) {
    for (int i = 0; i < p.rows; ++i) {
      add_photo([&](MediaItem& m) {
        m.place_city = p.city;
        m.place_country = p.country;
      });
    }
  }
  // Each label object counts once per row it is in; "[]", "null", non-objects and
  // objects without a label add nothing.
  for (const char* tags :
       {R"([{"label":"beach","score":0.9},{"label":"dining","score":0.2}])",
        R"([{"label":"beach","score":0.5},{"label":"beach","score":0.4}])",
        R"([{"label":"beach"},5,{"score":1}])", "[]", "null"}) {
    add_photo([&](MediaItem& m) { m.scene_tags = tags; });
  }

  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  using Ranking = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(figures->top_places, (Ranking{{"Iceland", 5}, {"Helsinki", 4}, {"Rome", 1}}));
  EXPECT_EQ(figures->top_scenes, (Ranking{{"beach", 4}, {"dining", 1}}));
  EXPECT_EQ(figures->moments_label_count, 2);
}

TEST_F(LibraryStats, RankingsKeepTheEightMostFrequent) {
  for (int city = 0; city < 10; ++city) {
    for (int i = 0; i <= city; ++i) {
      add_photo([&](MediaItem& m) {
        m.place_city = fmt::format("city{}", city);
        m.scene_tags = fmt::format(R"([{{"label":"label{}"}}])", city);
      });
    }
  }
  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  ASSERT_EQ(figures->top_places.size(), 8u);
  ASSERT_EQ(figures->top_scenes.size(), 8u);
  EXPECT_EQ(figures->top_places.front(), (std::pair<std::string, std::int64_t>{"city9", 10}));
  EXPECT_EQ(figures->top_places.back(), (std::pair<std::string, std::int64_t>{"city2", 3}));
  EXPECT_EQ(figures->top_scenes.back(), (std::pair<std::string, std::int64_t>{"label2", 3}));
  EXPECT_EQ(figures->moments_label_count, 10);
}

// A scene_tags value that is not JSON, a plain string element or a label that is not
// text used to fail the whole home screen.
TEST_F(LibraryStats, MalformedSceneTagsArePassedOver) {
  for (const char* tags :
       {"not json", R"([{"label":7}])", R"(["dining"])", R"([{"label":"beach"}])"}) {
    add_photo([&](MediaItem& m) { m.scene_tags = tags; });
  }
  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  using Ranking = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(figures->top_scenes, (Ranking{{"beach", 1}}));
  EXPECT_EQ(figures->moments_label_count, 1);
}

TEST_F(LibraryStats, ASideCountThatCannotBeReadCountsNothing) {
  add_photo([](MediaItem&) {});
  sql("DROP TABLE face_instances");
  const Result<HomeStats> figures = stats();
  ASSERT_TRUE(figures) << figures.error().full_text();
  EXPECT_EQ(figures->media_count, 1);
  EXPECT_EQ(figures->unnamed_faces_count, 0);
}

// The figures are remembered: a side count that failed because its caller stopped
// waiting fails them all, so no zero of a read cut short is kept for the next caller.
TEST_F(LibraryStats, ASideCountOfAStoppedCallFailsTheFigures) {
  add_photo([](MediaItem&) {});
  sql("DROP TABLE face_instances");
  std::stop_source stopped;
  stopped.request_stop();
  const CallStopScope call(stopped.get_token());
  EXPECT_FALSE(stats());
}

TEST(LibraryHealthScore, EachPenaltyHasItsStepAndItsCap) {
  struct Case {
    const char* name;
    std::int64_t duplicates, blurry, undated, unnamed;
    std::int32_t score;
  };
  const Case cases[] = {
      {"nothing to fix", 0, 0, 0, 0, 100},
      {"below every first step", 39, 99, 79, 24, 100},
      {"at every first step", 40, 100, 80, 25, 96},
      {"every penalty at its cap", 1400, 2500, 1200, 500, 5},
      {"far beyond the caps", 100000, 100000, 100000, 100000, 5},
      {"duplicates alone, capped", 2000, 0, 0, 0, 65},
      {"blur alone, capped", 0, 5000, 0, 0, 75},
      {"dates alone, capped", 0, 0, 2000, 0, 85},
      {"faces alone", 0, 0, 0, 499, 81},
      {"faces alone, capped", 0, 0, 0, 100000, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeStats stats;
    stats.duplicate_extra_files = c.duplicates;
    stats.blurry_photo_count = c.blurry;
    stats.missing_date_count = c.undated;
    stats.unnamed_faces_count = c.unnamed;
    EXPECT_EQ(library_health_score(stats), c.score);
  }
}

}  // namespace
}  // namespace sorvi::stats
