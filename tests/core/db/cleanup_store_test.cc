// Clean-up review progress and saved export presets.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time_text.h"
#include "catalog_fixture.h"
#include "core/db/cleanup_store.h"

namespace sorvi::db {
namespace {

// Checks the per-category clean-up counters and the saved export presets against a catalogue file
// opened anew for each test. Values go in and come back through the store's functions on db_. Only
// the presets' updated_at is rewritten by direct SQL, which fixes their order without waiting for
// the clock.
class CleanupStore : public testing::CatalogTest {};

TEST_F(CleanupStore, ProgressAddsDeltasNeverTakingAway) {
  // A category with no progress yet reads as zeros without a time, not as an error.
  EXPECT_EQ(get_cleanup_progress(db_, "exact"), (CleanupProgress{0, 0, std::nullopt}));
  const std::int64_t before = unix_now();
  ASSERT_TRUE(add_cleanup_progress(db_, "exact", 3, 1));
  // The two deltas are limited separately: -5 adds nothing, while the 2 beside it still counts.
  // Reviewed stays 3 and archived becomes 1 + 2 = 3.
  ASSERT_TRUE(add_cleanup_progress(db_, "exact", -5, 2));
  const Result<CleanupProgress> progress = get_cleanup_progress(db_, "exact");
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->reviewed, 3);
  EXPECT_EQ(progress->archived, 3);
  ASSERT_TRUE(progress->last_at);
  EXPECT_GE(*progress->last_at, before);
  EXPECT_LE(*progress->last_at, unix_now());
  // Categories are matched exactly.
  EXPECT_EQ(get_cleanup_progress(db_, "Exact"), (CleanupProgress{0, 0, std::nullopt}));
  ASSERT_TRUE(add_cleanup_progress(db_, " exact", -1, -1));
  // The floor holds for a category's very first delta too: -1 gives 0.
  EXPECT_EQ(get_cleanup_progress(db_, " exact")->reviewed, 0);
}

TEST_F(CleanupStore, ExportPresetsRoundTrip) {
  EXPECT_TRUE(list_export_presets(db_)->empty());
  const std::int64_t before = unix_now();
  const Result<std::int64_t> first = insert_export_preset(db_, "By year", "{yyyy}", R"({"a":1})");
  ASSERT_TRUE(first);
  const std::int64_t second = *insert_export_preset(db_, "", "{camera}", "not json, kept as is");
  // Moves the first preset ahead of the second, so the list must follow updated_at, not the order
  // of insertion.
  sql(fmt::format("UPDATE export_presets SET updated_at = updated_at + 10 WHERE id = {}", *first));

  const Result<std::vector<ExportPreset>> presets = list_export_presets(db_);
  ASSERT_TRUE(presets);
  ASSERT_EQ(presets->size(), 2u);
  const ExportPreset& newest = (*presets)[0];
  EXPECT_EQ(newest.id, *first);
  EXPECT_EQ(newest.name, "By year");
  EXPECT_EQ(newest.pattern, "{yyyy}");
  EXPECT_EQ(newest.criteria_json, R"({"a":1})");
  EXPECT_GE(newest.created_at, before);
  EXPECT_EQ(newest.updated_at, newest.created_at + 10);
  EXPECT_EQ((*presets)[1].id, second);
  EXPECT_EQ((*presets)[1].criteria_json, "not json, kept as is");

  // Presets saved within one second list the later saved first.
  sql("UPDATE export_presets SET updated_at = 7");
  EXPECT_EQ(list_export_presets(db_)->front().id, second);

  ASSERT_TRUE(delete_export_preset(db_, *first));
  // Deleting an id that no preset has succeeds and removes nothing, so one preset is left.
  ASSERT_TRUE(delete_export_preset(db_, 404));
  EXPECT_EQ(list_export_presets(db_)->size(), 1u);
}

}  // namespace
}  // namespace sorvi::db
