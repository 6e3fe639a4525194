// Library roots, operation manifests, recipe runs and the place cache.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time_text.h"
#include "catalog_fixture.h"
#include "core/db/geocode_cache.h"
#include "core/db/library_roots.h"
#include "core/db/manifest_store.h"
#include "core/db/recipe_runs.h"

namespace sorvi::db {
namespace {

// The tests below share this fixture's open catalogue `db_`, along with `sql()`, which runs a
// statement, and `scalar()`, which returns a single value as text.
class LibraryStore : public testing::CatalogTest {};

TEST_F(LibraryStore, RootsKeepTheirFirstPlaceAndCompareExactly) {
  // Four adds leave three roots: the repeated "/photos" succeeds without moving or doubling the
  // first entry, while a different case or a trailing slash makes a root of its own.
  for (const char* path : {"/photos", "/Photos", "/photos/", "/photos"}) {
    ASSERT_TRUE(add_library_root(db_, path));
  }
  EXPECT_EQ(*list_library_roots(db_), (std::vector<std::string>{"/photos", "/Photos", "/photos/"}));
  // Removal reports how many roots went, so an unknown path gives 0 rather than an error.
  EXPECT_EQ(*remove_library_root(db_, "/photos/"), 1);
  EXPECT_EQ(*remove_library_root(db_, "/nowhere"), 0);
  EXPECT_EQ(*list_library_roots(db_), (std::vector<std::string>{"/photos", "/Photos"}));
}

TEST_F(LibraryStore, SavingAManifestAgainMakesItUndoableWithANewTime) {
  ASSERT_TRUE(save_operation_manifest(db_, "m1", "[]"));
  ASSERT_TRUE(mark_manifest_undone(db_, "m1"));
  // Marking an unknown id succeeds and adds no row, so the single-row reads that follow still see
  // m1.
  ASSERT_TRUE(mark_manifest_undone(db_, "unknown"));
  EXPECT_EQ(scalar("SELECT is_undone FROM operation_manifests"), "1");
  // The time is set far back because two saves within the same second could carry equal stamps,
  // and the comparison below is strict.
  sql("UPDATE operation_manifests SET created_at = '2000-01-01 00:00:00'");
  ASSERT_TRUE(save_operation_manifest(db_, "m1", R"([{"fromPath":"/a","toPath":"/b","action":"move"}])"));
  // One string checks three things about the row: the undone flag is back to 0, the time is newer
  // (1), and the new JSON has replaced "[]".
  EXPECT_EQ(scalar("SELECT is_undone || ' ' || (created_at > '2000-01-01 00:00:00') || ' ' || "
                   "json FROM operation_manifests"),
            R"(0 1 [{"fromPath":"/a","toPath":"/b","action":"move"}])");
}

TEST_F(LibraryStore, RecipeRunsNewestFirst) {
  const std::int64_t before = unix_now();
  ASSERT_TRUE(record_recipe_run(db_, "blurry", true, std::nullopt, 3));
  ASSERT_TRUE(record_recipe_run(db_, "videos", false, "disk full", 0));
  // Ten seconds are put between the two runs, so this part of the test does not rest on how ties
  // are ordered.
  sql("UPDATE recipe_runs SET started_at = started_at - 10 WHERE recipe_id = 'blurry'");
  // Recorded last but started at second 1, this row must list last. It also leaves `finished_at`
  // unset and holds an `ok` value other than 0 or 1.
  sql("INSERT INTO recipe_runs (recipe_id, started_at, ok) VALUES ('odd', 1, 2)");

  // A limit of -1 lists the whole table, whereas the limit of 0 further down lists nothing.
  Result<std::vector<RecipeRun>> runs = list_recipe_runs(db_, -1);
  ASSERT_TRUE(runs) << runs.error().full_text();
  ASSERT_EQ(runs->size(), 3u);
  const RecipeRun& videos = (*runs)[0];
  EXPECT_EQ(videos.recipe_id, "videos");
  EXPECT_FALSE(videos.ok);
  EXPECT_EQ(videos.detail, "disk full");
  EXPECT_GE(videos.started_at, before);
  EXPECT_EQ(videos.finished_at, videos.started_at);
  const RecipeRun& blurry = (*runs)[1];
  EXPECT_TRUE(blurry.ok);
  EXPECT_FALSE(blurry.detail);
  EXPECT_EQ(blurry.affected_count, 3);
  EXPECT_TRUE((*runs)[2].ok);  // any integer but 0
  EXPECT_FALSE((*runs)[2].finished_at);
  EXPECT_EQ(list_recipe_runs(db_, 0)->size(), 0u);
  EXPECT_EQ(list_recipe_runs(db_, 1)->size(), 1u);
  // Runs started in the same second list the later recorded first.
  sql("UPDATE recipe_runs SET started_at = 7");
  EXPECT_EQ(list_recipe_runs(db_, 1)->front().recipe_id, "odd");
}

TEST_F(LibraryStore, PlaceCacheStoresAndReplacesCoordinates) {
  EXPECT_FALSE(*get_place_geocode(db_, "nice|france"));
  ASSERT_TRUE(put_place_geocode(db_, "nice|france", 43.7, 7.25));
  EXPECT_EQ(*get_place_geocode(db_, "nice|france"), std::make_pair(43.7, 7.25));
  ASSERT_TRUE(put_place_geocode(db_, "nice|france", 1, 2));
  EXPECT_EQ(*get_place_geocode(db_, "nice|france"), std::make_pair(1.0, 2.0));
  // Keys are compared with case, so "Nice|france" misses the entry stored as "nice|france".
  EXPECT_FALSE(*get_place_geocode(db_, "Nice|france"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM place_geocode_cache"), "1");
}

TEST(TrimmedOrNone, BlankIsNone) {
  EXPECT_EQ(trimmed_or_none(" \t "), std::nullopt);
  EXPECT_EQ(trimmed_or_none(""), std::nullopt);
  // The no-break space U+00A0 is trimmed like an ASCII blank.
  EXPECT_EQ(trimmed_or_none(" ab\u00a0"), "ab");
}

}  // namespace
}  // namespace sorvi::db
