// Memory covers, highlight scores, the operation manifests and catalogued paths.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/highlight_scores.h"
#include "core/db/manifest_store.h"
#include "core/db/media_queries.h"
#include "core/db/memory_covers.h"

namespace sorvi::db {
namespace {

using testing::photo;

class SmallStores : public testing::CatalogTest {};

TEST_F(SmallStores, MemoryCovers) {
  const std::int64_t m7 = add(photo("/7.jpg")), m8 = add(photo("/8.jpg"));
  using Covers = std::map<std::string, std::optional<std::int64_t>>;
  // An empty request succeeds with an empty map.
  EXPECT_EQ(*memory_bucket_get_covers_batch(db_, {}), Covers{});
  ASSERT_TRUE(memory_bucket_set_cover(db_, "b", m8));
  // The second cover for a bucket replaces the first, so "b" must give m7 below.
  ASSERT_TRUE(memory_bucket_set_cover(db_, "b", m7));
  ASSERT_TRUE(memory_bucket_set_cover(db_, "", m8));
  // Clearing a bucket that has no cover succeeds and leaves no row, which the count of one further
  // down depends on.
  ASSERT_TRUE(memory_bucket_set_cover(db_, "never", std::nullopt));
  // A bucket without a cover still gets an entry, with no value, and a key asked for twice appears
  // once.
  EXPECT_EQ(*memory_bucket_get_covers_batch(db_, {"a", "b", "a"}),
            (Covers{{"a", std::nullopt}, {"b", m7}}));
  // No item has this id, so the foreign key refuses it. The cover that "b" already had is not
  // expected to survive the deletion below in either case.
  Status refused = memory_bucket_set_cover(db_, "b", 404);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), "FOREIGN KEY constraint failed");

  // Deleting the item takes its cover away from "b" and must leave the cover of the other bucket
  // alone.
  ASSERT_TRUE(delete_media_by_path(db_, {"/7.jpg"}, face_preview_dir(dir_.path() / "thumbs")));
  EXPECT_EQ(*memory_bucket_get_covers_batch(db_, {"b", ""}), (Covers{{"", m8}, {"b", std::nullopt}}));
  ASSERT_TRUE(memory_bucket_set_cover(db_, "", std::nullopt));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM memory_bucket_covers"), "1");

  std::vector<std::string> many;
  // More keys than the 32,766 parameters SQLite allows in one statement by default, so binding one
  // parameter per key in a single query would fail. Unknown buckets get entries too, hence the
  // full 40,000.
  for (int i = 0; i < 40000; ++i) many.push_back(fmt::format("bucket-{}", i));
  EXPECT_EQ(memory_bucket_get_covers_batch(db_, many)->size(), 40000u);
}

TEST_F(SmallStores, HighlightScoresAreStoredAllOrNothing) {
  const std::int64_t a = add(photo("/a.jpg")), b = add(photo("/b.jpg")), c = add(photo("/c.jpg"));
  ASSERT_TRUE(store_highlight_scores(db_, {}));
  // The id 404 belongs to no item and is passed over without an error, while the score beside it
  // is still stored.
  ASSERT_TRUE(store_highlight_scores(db_, {{a, 0.5, true}, {404, 1, false}}));
  EXPECT_EQ(scalar(fmt::format("SELECT highlight_score || '/' || is_duplicate_extra FROM "
                               "media_items WHERE id = {}",
                               a)),
            "0.5/1");
  // Refuses the middle one of the three items, so a store that kept its earlier writes would show
  // a changed score for the first.
  sql(fmt::format("CREATE TRIGGER refuse BEFORE UPDATE ON media_items WHEN OLD.id = {} "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  b));
  Status stored = store_highlight_scores(db_, {{a, 0.9, false}, {b, 0.9, false}, {c, 0.9, false}});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().plain_text(), "refused");
  // Items without a score are shown as "-", because group_concat skips nulls and would hide how
  // many there are. The first item keeps its 0.5.
  EXPECT_EQ(scalar("SELECT group_concat(COALESCE(highlight_score, '-')) FROM media_items"),
            "0.5,-,-");
}

TEST_F(SmallStores, ManifestsNewestFirstWithOnlyTheNextUndoMarked) {
  EXPECT_FALSE(*latest_undoable_manifest(db_));
  EXPECT_TRUE(list_manifests(db_, 12)->empty());

  // Three in one second and one older: storing order breaks the tie.
  for (const char* id : {"old", "first", "second", "third"}) {
    ASSERT_TRUE(save_operation_manifest(db_, id, fmt::format(R"(["{}"])", id)));
  }
  // Saving stamps the time itself, so the times are set by hand to make three of them equal and
  // leave only the storing order to separate them.
  sql("UPDATE operation_manifests SET created_at = '2024-01-01 10:00:00'");
  sql("UPDATE operation_manifests SET created_at = '2023-12-31 10:00:00' WHERE id = 'old'");
  ASSERT_TRUE(mark_manifest_undone(db_, "third"));

  Result<std::vector<ManifestListRow>> rows = list_manifests(db_, 12);
  ASSERT_TRUE(rows) << rows.error().full_text();
  std::string listed;
  for (const ManifestListRow& row : *rows) {
    listed += fmt::format("{}{}{} ", row.id, row.undone ? ":undone" : "", row.can_undo ? ":next" : "");
  }
  // The newest manifest is already undone, so the mark for the next undo moves on to "second";
  // only one row carries it.
  EXPECT_EQ(listed, "third:undone second:next first old ");
  EXPECT_EQ(rows->at(1).json, R"(["second"])");
  EXPECT_EQ(rows->at(1).created_at, "2024-01-01 10:00:00");
  EXPECT_EQ(*latest_undoable_manifest(db_), (std::pair<std::string, std::string>{"second", R"(["second"])"}));
  // The limit is kept between 1 and 100: zero still gives one row, and 500 gives 100 of the 105
  // stored below.
  EXPECT_EQ(list_manifests(db_, 0)->size(), 1u);

  for (int i = 0; i < 101; ++i) ASSERT_TRUE(save_operation_manifest(db_, fmt::format("m{}", i), "[]"));
  EXPECT_EQ(list_manifests(db_, 500)->size(), 100u);
  for (const char* id : {"old", "first", "second"}) ASSERT_TRUE(mark_manifest_undone(db_, id));
  // Covers the 101 manifests added in the loop as well, so that none is left to undo and no row
  // may carry the mark.
  sql("UPDATE operation_manifests SET is_undone = 1");
  EXPECT_FALSE(*latest_undoable_manifest(db_));
  const Result<std::vector<ManifestListRow>> all_undone = list_manifests(db_, 100);
  for (const ManifestListRow& row : *all_undone) EXPECT_FALSE(row.can_undo);
}

TEST_F(SmallStores, AManifestStoredAgainIsTheNewestOfItsSecond) {
  for (const char* id : {"a", "b"}) ASSERT_TRUE(save_operation_manifest(db_, id, "[]"));
  ASSERT_TRUE(mark_manifest_undone(db_, "a"));
  // Storing under a known id replaces the JSON, clears the undone mark and moves the manifest to
  // the end of the storing order. Had it kept its old place, "b" would come first once the times
  // are made equal.
  ASSERT_TRUE(save_operation_manifest(db_, "a", R"(["again"])"));
  sql("UPDATE operation_manifests SET created_at = '2024-01-01 10:00:00'");
  EXPECT_EQ(*latest_undoable_manifest(db_), (std::pair<std::string, std::string>{"a", R"(["again"])"}));
  EXPECT_EQ(has_operation_manifest(db_, "a"), true);
  EXPECT_EQ(has_operation_manifest(db_, "c"), false);
}

TEST_F(SmallStores, UncataloguedPathsKeepTheirOrder) {
  add(photo("/l/a.jpg"));
  add(photo("/l/b.jpg"));
  // Paths are compared with case, so "/l/A.jpg" is not the catalogued "/l/a.jpg", and a path given
  // twice is returned twice.
  EXPECT_EQ(uncatalogued_paths(db_, {"/l/z.jpg", "/l/a.jpg", "/l/A.jpg", "/l/b.jpg", "/l/z.jpg"}),
            (std::vector<std::string>{"/l/z.jpg", "/l/A.jpg", "/l/z.jpg"}));
  EXPECT_EQ(uncatalogued_paths(db_, {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace sorvi::db
