/*
 * Removes from the catalogue all items below a library root and checks what goes with them. The
 * first test fixes which paths lie below a root, which has to be decided by whole path components.
 * The others run purge_media_under_root on a small catalogue and read the tables afterwards.
 * Purging has two stages: the rows go in one transaction, which returns the preview paths they
 * named, and the caller then passes those to remove_face_previews with the folder previews may be
 * deleted from.
 */
#include "core/db/root_purge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::photo;

TEST(PathIsUnderRoot, MatchesWholeComponents) {
  struct Case {
    const char* path;
    const char* root;
    bool under;
  };
  // Doubled slashes, "." and a slash at the end of the root make no difference, and a root lies
  // under itself. "/photos2" begins with the same text as "/photos" but is another component, case
  // counts, and a relative path is under no absolute root.
  const Case cases[] = {
      {"/photos/a.jpg", "/photos", true},
      {"/photos//2020/./b.jpg", "/photos/", true},
      {"/photos", "/photos", true},
      {"/photos2/c.jpg", "/photos", false},
      {"/Photos/a.jpg", "/photos", false},
      {"/other/photos/a.jpg", "/photos", false},
      {"photos/a.jpg", "/photos", false},
      {"/photos\\a.jpg", "/photos", false},  // a backslash is part of a Linux file name
      {"/a.jpg", "/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_is_under_root(c.path, c.root), c.under) << c.path << " under " << c.root;
  }
}

class RootPurge : public testing::CatalogTest {
 protected:
  std::filesystem::path previews() const { return dir_.path() / "thumbs" / "face_previews"; }

  // Lists the paths still in the catalogue, ordered by file name and not by path: "/photos2/c.jpg"
  // comes before "/other/d.jpg" because c comes before d.
  std::vector<std::string> remaining() {
    std::vector<std::string> paths;
    const Result<std::vector<MediaItem>> items = list_media_items(db_, 0, -1, "name", true);
    for (const MediaItem& item : *items) {
      paths.push_back(item.file_path);
    }
    return paths;
  }
};

TEST_F(RootPurge, RemovesTheRootsRowsWithEverythingThatHangsOnThem) {
  const std::int64_t a = add(photo("/photos/a.jpg"));
  const std::int64_t b = add(photo("/photos/2020/b.jpg"));
  add(photo("/photos2/c.jpg"));
  add(photo("/other/d.jpg"));
  const std::filesystem::path inside = previews() / "1.jpg";
  const std::filesystem::path outside = dir_.path() / "precious.jpg";
  testing::write_file(inside, "x");
  testing::write_file(outside, "x");
  // The three faces name three kinds of preview: a file in the previews' folder, a file outside
  // it, and one in the folder that was never written. One item also has a tag, a person link, and
  // the other is a bucket's cover.
  sql(fmt::format(R"(INSERT INTO people (id, display_name) VALUES (1, 'Ann');
      INSERT INTO face_instances (media_item_id, bbox_json, embedding, face_preview_path) VALUES
        ({0}, '[]', x'', '{2}'), ({1}, '[]', x'', '{3}'), ({1}, '[]', x'', '{4}/gone.jpg');
      INSERT INTO media_people (media_item_id, person_id) VALUES ({0}, 1);
      INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({0}, 'sorvi_user', 'x');
      INSERT INTO memory_bucket_covers VALUES ('bucket', {1});)",
                  a, b, inside.string(), outside.string(), previews().string()));

  // Blanks around the root and its last slash are dropped, so this purges "/photos" and leaves
  // "/photos2" alone.
  Result<RemovedRows> purged = purge_media_under_root(db_, " /photos/ ");
  ASSERT_TRUE(purged) << purged.error().full_text();
  // The count is of media items: 2, although three faces went with them.
  EXPECT_EQ(purged->count, 2);
  EXPECT_EQ(remaining(), (std::vector<std::string>{"/photos2/c.jpg", "/other/d.jpg"}));
  // The purge touches no file: it names the previews its rows left, for the caller to
  // remove once it holds no lock; only those inside the previews' folder go then.
  EXPECT_TRUE(std::filesystem::exists(inside));
  // All three paths are handed back, whether or not they lie in the folder or exist. The check on
  // the folder is made by remove_face_previews, which also gets past the file that is not there.
  EXPECT_EQ(purged->previews.size(), 3u);
  remove_face_previews(purged->previews, previews());
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_TRUE(std::filesystem::exists(outside));  // not where previews are written
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_people"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "0");
  // The bucket's own row stays and only its cover is emptied.
  EXPECT_EQ(scalar("SELECT cover_media_id FROM memory_bucket_covers"), "NULL");

  EXPECT_EQ(purge_media_under_root(db_, "/empty")->count, 0);
}

TEST_F(RootPurge, ABlankRootIsRefused) {
  add(photo("/photos/a.jpg"));
  // Spaces and a tab count as blank too. The refusal is an error and not a purge of nothing, so a
  // caller with an unset root hears of it.
  for (const char* root : {"", "  \t"}) {
    Result<RemovedRows> purged = purge_media_under_root(db_, root);
    ASSERT_FALSE(purged);
    EXPECT_EQ(purged.error().plain_text(), "refusing to purge a blank library root");
  }
  EXPECT_EQ(remaining().size(), 1u);
}

// Previews were removed before the rows' transaction: one that failed left faces
// whose pictures were gone.
TEST_F(RootPurge, AFailureRemovesNoRowAndNamesNoPreview) {
  add(photo("/photos/a.jpg"));
  add(photo("/photos/b.jpg"));
  // The trigger lets the deletion of a.jpg pass and aborts that of b.jpg with the text "kept",
  // which becomes the purge's error. The tag and the face hang on a.jpg, item 1, so finding them
  // afterwards shows that the whole purge was undone, not just the statement that failed.
  sql(R"(INSERT INTO tags (media_id, tag_key, tag_value) VALUES (1, 'sorvi_user', 'x');
      INSERT INTO face_instances (media_item_id, bbox_json, embedding, face_preview_path)
        VALUES (1, '[]', x'', 'thumbs/face_previews/1.jpg');
      CREATE TRIGGER keep BEFORE DELETE ON media_items WHEN OLD.file_path = '/photos/b.jpg'
      BEGIN SELECT RAISE(ABORT, 'kept'); END)");
  Result<RemovedRows> purged = purge_media_under_root(db_, "/photos");
  ASSERT_FALSE(purged);
  EXPECT_EQ(purged.error().plain_text(), "kept");
  EXPECT_EQ(remaining().size(), 2u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "1");
  EXPECT_EQ(scalar("SELECT face_preview_path FROM face_instances"), "thumbs/face_previews/1.jpg");
}

}  // namespace
}  // namespace sorvi::db
