// Rows that follow their files: moves of files and folders, replaced files and
// removals of what is gone.

#include "core/db/media_moves.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/look_signatures.h"

namespace sorvi::db {
namespace {

using testing::photo;

// Tests add rows with add_described, move them, and compare the one string that described gives
// for a row, so a tag, face or person link lost on the way shows as a changed digit.
class MediaMoves : public testing::CatalogTest {
 protected:
  // A photo with a thumbnail, a user tag, a face with a preview file, a person link,
  // protection and a curation label: everything a move must carry along.
  std::int64_t add_described(const std::string& path) {
    MediaItem item = photo(path);
    item.thumbnail_path = "/thumbs/old_512_o3.jpg";
    const std::int64_t id = add(item);
    // The preview is named after the row's id, which lets a test look on disk for whose file was
    // deleted and whose was kept.
    const std::filesystem::path preview = previews_ / fmt::format("{}.jpg", id);
    sorvi::testing::write_file(preview, "x");
    // Person 1 is shared by the rows of a test, hence OR IGNORE: a second call would otherwise
    // fail on the id already taken. The tag, the face and the person link are new with each call.
    sql(fmt::format(
        "INSERT OR IGNORE INTO people (id, display_name) VALUES (1, 'Ann');"
        "INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({0}, 'sorvi_user', 'trip');"
        "INSERT INTO face_instances (media_item_id, bbox_json, embedding, face_preview_path) "
        "VALUES ({0}, '[]', x'00', '{1}');"
        "INSERT INTO media_people (media_item_id, person_id) VALUES ({0}, 1);"
        "UPDATE media_items SET is_protected = 1, curation_label = 'keep' WHERE id = {0}",
        id, preview.string()));
    return id;
  }

  // What a row holds beside its path: name, thumbnail, and what hangs on it.
  std::string described(std::int64_t id) {
    // After a move without a thumbnail namer a row reads like "/lib/old.jpg|old.jpg|-|1keep|111":
    // no thumbnail, protected, label "keep", then one tag, one face and one person link. An id
    // whose row is gone gives "no row".
    return scalar(fmt::format(
        "SELECT file_path || '|' || file_name || '|' || COALESCE(thumbnail_path, '-') || '|' || "
        "is_protected || curation_label || '|' || "
        "(SELECT COUNT(*) FROM tags WHERE media_id = m.id) || "
        "(SELECT COUNT(*) FROM face_instances WHERE media_item_id = m.id) || "
        "(SELECT COUNT(*) FROM media_people WHERE media_item_id = m.id) "
        "FROM media_items m WHERE id = {}",
        id));
  }

  std::string paths() {
    return scalar("SELECT group_concat(file_path, ' ') FROM (SELECT file_path FROM media_items "
                  "ORDER BY file_path)");
  }

  const std::filesystem::path previews_ = face_preview_dir(dir_.path() / "thumbs");
};

TEST_F(MediaMoves, ARenamedFileKeepsEverythingButItsThumbnail) {
  const std::int64_t a = add_described("/lib/a.jpg");
  // The old path is a prefix of this one, but no separator follows it, so this is another file and
  // must stay where it is.
  add(photo("/lib/a.jpg.bak"));
  Result<MovedRows> moved = move_media_rows(db_, "/lib/a.jpg", "/lib/sub/ä b.jpg", previews_);
  ASSERT_TRUE(moved) << moved.error().full_text();
  EXPECT_EQ(moved->moved, 1);
  EXPECT_TRUE(moved->thumbnails.empty());
  EXPECT_EQ(described(a), "/lib/sub/ä b.jpg|ä b.jpg|-|1keep|111");
  EXPECT_EQ(paths(), "/lib/a.jpg.bak /lib/sub/ä b.jpg");
  // A source without a row is not an error: the result holds a value, with a count of 0.
  EXPECT_EQ(move_media_rows(db_, "/lib/missing.jpg", "/lib/other.jpg", previews_)->moved, 0);
}

TEST_F(MediaMoves, AMovedFolderTakesTheRowsBelowItAtASeparator) {
  const std::int64_t inside = add_described("/lib/tröp/a.jpg");
  const std::int64_t deeper = add(photo("/lib/tröp/day 2/b.jpg"));
  // This folder and the file after it begin with the moved folder's name without lying below it.
  // The "ö" matters too: "/lib/tröp" has 9 characters but 10 bytes in UTF-8, so mixing the two
  // counts would cut the remaining path at the wrong place.
  add(photo("/lib/tröp2/c.jpg"));
  add(photo("/lib/tröp.jpg"));
  ASSERT_EQ(move_media_rows(db_, "/lib/tröp", "/archive/2024/trip", previews_)->moved, 2);
  EXPECT_EQ(described(inside), "/archive/2024/trip/a.jpg|a.jpg|-|1keep|111");
  EXPECT_EQ(scalar(fmt::format(
                "SELECT file_path || '|' || file_name FROM media_items WHERE id = {}", deeper)),
            "/archive/2024/trip/day 2/b.jpg|b.jpg");
  EXPECT_EQ(paths(), "/archive/2024/trip/a.jpg /archive/2024/trip/day 2/b.jpg /lib/tröp.jpg "
                     "/lib/tröp2/c.jpg");
}

// Each renamed file lost its thumbnail, so the watcher read it again: seconds of work
// per photo while the catalogue waited, and the kinds the analysis had found went back
// to the ones indexing gives.
TEST_F(MediaMoves, ThumbnailsNamedAfterTheOldPathsFollowTheirRows) {
  const ThumbnailNamer name = [](std::string_view path, std::string_view media_type) {
    return fmt::format("/thumbs/{}.{}", path, media_type);
  };
  MediaItem named = photo("/lib/trip/a.jpg");
  // The stored thumbnail must be exactly what the namer gives for the old path; this is what sets
  // the row apart from b.jpg, whose thumbnail is cleared by the same move.
  named.thumbnail_path = name(named.file_path, named.media_type);
  named.phash = "00ff00ff00ff00ff";
  named.modified_at = "2024-05-01T10:20:30+00:00";
  const std::int64_t a = add(named);
  // The look's key includes the thumbnail path, which the move changes. The look must still come
  // back for the row at the end of the test, or the photo would count as one never analysed.
  ASSERT_TRUE(store_looks(
      db_, std::vector<StoredLook>{{a,
                                    look_source_key(named.phash, named.modified_at,
                                                    named.thumbnail_path),
                                    "look"}}));
  const std::int64_t other = add_described("/lib/trip/b.jpg");  // a thumbnail of another name
  const std::int64_t none = add(photo("/lib/trip/c.jpg"));

  const Result<MovedRows> moved = move_media_rows(db_, "/lib/trip", "/lib/tour", previews_, name);
  ASSERT_TRUE(moved) << moved.error().full_text();
  EXPECT_EQ(moved->moved, 3);
  // Three rows move but one rename is reported, as old and new thumbnail path: b.jpg had a
  // thumbnail of another name and c.jpg had none, and both end with NULL.
  ASSERT_EQ(moved->thumbnails.size(), 1u);
  EXPECT_EQ(moved->thumbnails[0].id, a);
  EXPECT_EQ(moved->thumbnails[0].from, "/thumbs//lib/trip/a.jpg.photo");
  EXPECT_EQ(moved->thumbnails[0].to, "/thumbs//lib/tour/a.jpg.photo");
  for (const auto& [id, thumbnail] : {std::pair{a, "/thumbs//lib/tour/a.jpg.photo"},
                                      std::pair{other, "NULL"}, std::pair{none, "NULL"}}) {
    EXPECT_EQ(scalar(fmt::format("SELECT thumbnail_path FROM media_items WHERE id = {}", id)),
              thumbnail);
  }
  const Result<std::vector<LookSource>> looks = load_look_sources(db_, std::vector{a});
  ASSERT_TRUE(looks && looks->size() == 1);
  EXPECT_EQ(looks->front().look, "look");
}

TEST_F(MediaMoves, AFileMovedOverAnotherReplacesItsRow) {
  const std::int64_t moving = add_described("/lib/new.jpg");
  const std::int64_t replaced = add_described("/lib/old.jpg");
  ASSERT_EQ(move_media_rows(db_, "/lib/new.jpg", "/lib/old.jpg", previews_)->moved, 1);
  EXPECT_EQ(described(moving), "/lib/old.jpg|old.jpg|-|1keep|111");
  EXPECT_EQ(described(replaced), "no row");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "1");
  // Both rows had a preview file. The one of the replaced row goes with it, while the moved row
  // keeps its id and therefore its file.
  EXPECT_FALSE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", replaced)));
  EXPECT_TRUE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", moving)));

  // A temporary file renamed over a catalogued one: the row stays what it was.
  EXPECT_EQ(move_media_rows(db_, "/lib/old.jpg.tmp", "/lib/old.jpg", previews_)->moved, 0);
  // The destination's row may be cleared away only when a row really arrives there; here the
  // source has none, so tags, face and label must survive.
  EXPECT_EQ(described(moving), "/lib/old.jpg|old.jpg|-|1keep|111");
}

TEST_F(MediaMoves, AFailedStatementChangesNoRow) {
  add_described("/lib/trip/a.jpg");
  add_described("/lib/trip/b.jpg");
  // The trigger refuses b.jpg alone and lets a.jpg pass. ABORT undoes just the statement that
  // failed, so work done by earlier statements goes back only if the whole move is one
  // transaction.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON media_items WHEN OLD.file_name = 'b.jpg' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Result<MovedRows> moved = move_media_rows(db_, "/lib/trip", "/lib/tour", previews_);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().plain_text(), "refused");
  EXPECT_EQ(paths(), "/lib/trip/a.jpg /lib/trip/b.jpg");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "2");
}

TEST_F(MediaMoves, MovesAlongFollowOneAnotherAndAreMadeAllOrNone) {
  const std::int64_t a = add_described("/lib/a.jpg");
  add_described("/lib/trip/b.jpg");
  add_described("/lib/trip/c.jpg");
  const std::int64_t replaced = add_described("/lib/y.jpg");
  using Moves = std::vector<std::pair<std::string, std::string>>;
  // The first two moves form a chain: a.jpg becomes x.jpg and then y.jpg, where it replaces the
  // row already there. The third has no row to move, and the last takes a folder of two.
  const Moves moves = {{"/lib/a.jpg", "/lib/x.jpg"},
                       {"/lib/x.jpg", "/lib/y.jpg"},
                       {"/lib/none.jpg", "/lib/z.jpg"},
                       {"/lib/trip", "/lib/tour"}};

  // Refused at the folder: the moves before it are undone with it, and the row they
  // would have replaced keeps its preview.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON media_items WHEN OLD.file_name = 'c.jpg' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ASSERT_FALSE(move_media_rows_along(db_, moves, previews_));
  EXPECT_EQ(paths(), "/lib/a.jpg /lib/trip/b.jpg /lib/trip/c.jpg /lib/y.jpg");
  // A deleted file cannot be rolled back as a row can, so preview files may go only after every
  // move of the list has succeeded.
  EXPECT_TRUE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", replaced)));

  sql("DROP TRIGGER refuse");
  Result<MovedRows> moved = move_media_rows_along(db_, moves, previews_);
  ASSERT_TRUE(moved) << moved.error().full_text();
  // Moves are counted, not distinct rows: a.jpg counts twice for its two steps, none.jpg adds 0
  // and the folder 2, which makes 4.
  EXPECT_EQ(moved->moved, 4);
  EXPECT_EQ(paths(), "/lib/tour/b.jpg /lib/tour/c.jpg /lib/y.jpg");
  EXPECT_EQ(described(a), "/lib/y.jpg|y.jpg|-|1keep|111");
  EXPECT_FALSE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", replaced)));
  EXPECT_EQ(move_media_rows_along(db_, Moves{{"/lib/gone.jpg", "/lib/y.jpg"}}, previews_)->moved,
            0);
  EXPECT_EQ(described(a), "/lib/y.jpg|y.jpg|-|1keep|111");
}

}  // namespace
}  // namespace sorvi::db
