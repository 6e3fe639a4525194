#include "core/db/media_removal.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"

namespace sorvi::db {
namespace {

using testing::photo;

class MediaRemoval : public testing::CatalogTest {};

// A scan that found a file gone removed its row by id, even when the watcher had
// moved the row to the file's new path meanwhile.
TEST_F(MediaRemoval, ARowMovedSinceItWasFoundIsNotRemoved) {
  const std::int64_t gone = add(photo("/lib/a.jpg"));
  const std::int64_t moved = add(photo("/lib/b.jpg"));
  sql("INSERT INTO tags (media_id, tag_key, tag_value) VALUES (" + std::to_string(moved) +
      ", 'sorvi_user', 'kept')");
  sql("UPDATE media_items SET file_path = '/lib/new/b.jpg' WHERE file_path = '/lib/b.jpg'");
  const std::vector<FoundRow> found = {{gone, "/lib/a.jpg"}, {moved, "/lib/b.jpg"}, {99, "/x"}};
  const Result<std::int64_t> removed =
      delete_media_items_found(db_, found, face_preview_dir(dir_.path() / "thumbs"));
  ASSERT_TRUE(removed) << removed.error().full_text();
  EXPECT_EQ(*removed, 1);
  EXPECT_EQ(scalar("SELECT group_concat(file_path) FROM media_items"), "/lib/new/b.jpg");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "1");
}

}  // namespace
}  // namespace sorvi::db
