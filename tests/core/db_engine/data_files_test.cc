/*
 * Checks that a thumbnail inside the data folder is stored relative to it and read back as a whole
 * path, and that opening a catalogue brings rows of earlier forms up to date. The tests compare
 * the raw column with what the media store returns. Rewriting happens on opening, so each test
 * that needs it fills a catalogue in an inner block, lets that connection go, and opens the same
 * folder again.
 */
#include "core/db_engine/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/db/catalog_fixture.h"
#include "core/db/open_database.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"

namespace sorvi::db {
namespace {

namespace fs = std::filesystem;
using testing::photo;
using testing::ScratchDir;

// A failed opening is thrown, since the ASSERT macros cannot be used in a function that returns a
// value.
CatalogDb open_at(const fs::path& data) {
  Result<CatalogDb> db = open_database(data / "sorvi.db");
  if (!db) throw std::runtime_error(db.error().full_text());
  return std::move(*db);
}

// Reads the column by plain SQL, past the store's conversion to a whole path. Errors, a missing
// row and NULL come back as text, so a failed comparison shows which of them it was.
std::string stored_thumbnail(CatalogDb& db, std::int64_t id) {
  auto connection = db.lock();
  Result<Statement> row =
      connection->query("SELECT COALESCE(thumbnail_path, 'NULL') FROM media_items WHERE id = ?1", id);
  if (!row) return row.error().full_text();
  Result<bool> found = row->step();
  if (!found || !*found) return "no row";
  return row->column_text(0).value_or("unreadable");
}

// Reads through the media store, which gives the whole path. A failed read, a missing item and an
// item without a thumbnail all give nullopt.
std::optional<std::string> thumbnail_of(CatalogDb& db, std::int64_t id) {
  Result<std::optional<MediaItem>> item = get_media_item_by_id(db, id);
  return item && *item ? (*item)->thumbnail_path : std::nullopt;
}

// Thumbnails and video frames were recorded under their whole path: a data folder
// copied to a new machine or restored from a backup showed every thumbnail broken.
TEST(DataFiles, ThumbnailsFollowTheDataFolderWhereverItGoes) {
  ScratchDir dir;
  const fs::path first = dir / "first";
  const fs::path moved = dir / "moved";
  std::int64_t id = 0, elsewhere = 0;
  {
    // The connection lives only in this block, so the folder is not renamed under an open
    // database.
    CatalogDb db = open_at(first);
    MediaItem item = photo("/library/a.jpg");
    item.thumbnail_path = (first / "thumbs" / "YQ_512_o3.jpg").string();
    id = *upsert_media_item(db, item);
    MediaItem outside = photo("/library/b.jpg");
    outside.thumbnail_path = "/somewhere/else/b.jpg";
    elsewhere = *upsert_media_item(db, outside);
    EXPECT_EQ(stored_thumbnail(db, id), "thumbs/YQ_512_o3.jpg");
    EXPECT_EQ(thumbnail_of(db, id), (first / "thumbs" / "YQ_512_o3.jpg").string());
    // A path outside the data folder has nothing to be relative to, so it is kept whole and still
    // reads the same after the move.
    EXPECT_EQ(stored_thumbnail(db, elsewhere), "/somewhere/else/b.jpg");
  }
  fs::rename(first, moved);
  CatalogDb db = open_at(moved);
  EXPECT_EQ(thumbnail_of(db, id), (moved / "thumbs" / "YQ_512_o3.jpg").string());
  EXPECT_EQ(thumbnail_of(db, elsewhere), "/somewhere/else/b.jpg");
}

TEST(DataFiles, OlderRowsAreReadAsTheyStandAndRewrittenOnce) {
  ScratchDir dir;
  const fs::path data = dir / "data";
  std::int64_t old_place = 0, here = 0, not_ours = 0;
  {
    CatalogDb db = open_at(data);
    // The paths are set below by plain UPDATE, because upsert_media_item would already shorten one
    // that lies inside the data folder.
    old_place = *upsert_media_item(db, photo("/library/a.jpg"));
    here = *upsert_media_item(db, photo("/library/b.jpg"));
    not_ours = *upsert_media_item(db, photo("/library/c.jpg"));
    // What builds before wrote: whole paths, one from where the folder was before.
    ASSERT_TRUE(db.lock()->execute(
        "UPDATE media_items SET thumbnail_path = ?2 WHERE id = ?1", old_place,
        std::string("/home/old/.local/share/com.sorvi.app/thumbs/YQ_512_o3.jpg")));
    ASSERT_TRUE(db.lock()->execute("UPDATE media_items SET thumbnail_path = ?2 WHERE id = ?1", here,
                                   (data / "thumbs" / "Yg_512_o3.jpg").string()));
    ASSERT_TRUE(db.lock()->execute("UPDATE media_items SET thumbnail_path = ?2 WHERE id = ?1",
                                   not_ours, std::string("/pictures/c.jpg")));
    // Read as they stand until the catalogue is opened again.
    EXPECT_EQ(thumbnail_of(db, here), (data / "thumbs" / "Yg_512_o3.jpg").string());
    EXPECT_EQ(thumbnail_of(db, not_ours), "/pictures/c.jpg");
  }
  // The first opening rewrites the rows; the second meets paths that are already relative and must
  // leave them alone.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    CatalogDb db = open_at(data);
    EXPECT_EQ(stored_thumbnail(db, old_place), "thumbs/YQ_512_o3.jpg");
    EXPECT_EQ(stored_thumbnail(db, here), "thumbs/Yg_512_o3.jpg");
    EXPECT_EQ(stored_thumbnail(db, not_ours), "/pictures/c.jpg");
    // The old row named a folder that is not this one. Only "thumbs" and the file name were kept,
    // so it now resolves inside the present data folder.
    EXPECT_EQ(thumbnail_of(db, old_place), (data / "thumbs" / "YQ_512_o3.jpg").string());
  }
}

TEST(DataFiles, OnlyAFileOfAThumbsFolderIsTakenForOne) {
  // The file must lie directly in a folder named exactly "thumbs": a deeper folder, a longer name
  // such as "mythumbs", an empty file name or a bare file name gives nullopt. What stands before
  // "thumbs" does not matter, and may be nothing but the root.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/a/b/thumbs/x_512_o3.jpg", "thumbs/x_512_o3.jpg"},
      {"/thumbs/x.jpg", "thumbs/x.jpg"},
      {"/a/thumbs/video_frames/x.jpg", std::nullopt},
      {"/a/mythumbs/x.jpg", std::nullopt},
      {"/a/thumbs/", std::nullopt},
      {"x.jpg", std::nullopt},
  };
  for (const auto& [whole, relative] : cases) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(thumbnail_in_data_folder(whole), relative);
  }
}

// Labels typed by hand kept their capitals ("Beach"), which no scene filter found.
TEST(DataFiles, SceneLabelsSetByHandBeforeAreLowerCasedOnce) {
  ScratchDir dir;
  const fs::path data = dir / "data";
  std::int64_t id = 0;
  {
    CatalogDb db = open_at(data);
    id = *upsert_media_item(db, photo("/library/a.jpg"));
    // Written by plain SQL so that the capitals reach the column. "Beach" and "beach" become equal
    // once lowered and must merge, so four labels turn into three.
    ASSERT_TRUE(db.lock()->execute(
        "UPDATE media_items SET scene_tags = ?2 WHERE id = ?1", id,
        std::string(R"([{"label":"Beach","score":0.95},{"label":"beach","score":0.95},)"
                    R"({"label":"ÉTÉ","score":0.95},{"label":"city_break","score":0.4}])")));
  }
  CatalogDb db = open_at(data);
  Result<std::optional<MediaItem>> item = get_media_item_by_id(db, id);
  ASSERT_TRUE(item && *item);
  // Lowering goes beyond ASCII here, as ÉTÉ becomes été. The order and scores of the remaining
  // labels are kept.
  EXPECT_EQ((*item)->scene_tags,
            R"([{"label":"beach","score":0.95},{"label":"été","score":0.95},)"
            R"({"label":"city_break","score":0.4}])");
  // The filter is given in lower case and finds the item through its rewritten label.
  MediaFilter filter;
  filter.smart_label = "beach";
  EXPECT_EQ(testing::ids_of(list_media_filtered(db, 0, 10, "captured_at", false, filter)),
            (testing::Ids{id}));
}

}  // namespace
}  // namespace sorvi::db
