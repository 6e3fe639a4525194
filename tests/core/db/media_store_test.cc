/*
 * Checks how a MediaItem is written to its row and read back. The upsert tests write a record,
 * write a second one for the same path, and look at which columns were replaced, kept or left
 * alone. Further tests cover writing back an item whose row may have moved, seeding a batch that
 * is stored entirely or not at all, and ids that must not be used again. The last one swaps single
 * expressions in the select list to feed the row mapping values of unexpected types. Plain SQL
 * sets up states and values that the store functions do not write themselves.
 */
#include "core/db/media_store.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/media_columns.h"
#include "core/db/media_edits.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {
namespace {

using testing::photo;

class MediaStore : public testing::CatalogTest {};

// A record with distinctive values, so that a column lost or swapped on the way shows up in a
// comparison. highlight_score and is_duplicate_extra are left alone here; the merge test sets them
// with SQL.
MediaItem full_item() {
  MediaItem item = photo("/lib/2024/a.jpg");
  item.file_size = 1234;
  item.file_hash = "hash-a";
  item.width = 4000;
  item.height = 3000;
  item.captured_at = "2024-05-01T10:20:30+00:00";
  item.gps_lat = 45.5;
  item.gps_lon = -73.25;
  item.camera_make = "Canon";
  item.camera_model = "R5";
  item.lens = "RF 50";
  item.iso = 200;
  item.aperture = 1.8;
  item.shutter_speed = "1/250";
  item.focal_length = 50;
  item.duration_secs = 0.5;
  item.thumbnail_path = "/thumbs/a_512_o3.jpg";
  item.phash = "0123456789abcdef";
  item.blur_score = 80.5;
  item.aesthetic_score = 0.7;
  item.scene_tags = R"([{"label":"beach","score":0.9}])";
  item.indoor_outdoor = "outdoor";
  item.face_count = 2;
  item.transcript = "hello";
  item.place_country = "France";
  item.place_city = "Nice";
  item.modified_at = "2024-05-02T00:00:00+00:00";
  item.is_protected = true;
  item.curation_label = "keep";
  item.cleanup_reviewed_at = 1700000000;
  item.capture_kind = "screenshot";
  return item;
}

TEST_F(MediaStore, UpsertThenReadBackEveryField) {
  MediaItem item = full_item();
  item.id = 999;  // ignored
  const std::int64_t id = add(item);
  Result<std::optional<MediaItem>> by_id = get_media_item_by_id(db_, id);
  ASSERT_TRUE(by_id && *by_id);
  // The id and the indexing time come from the database. They are copied over so that the
  // comparison of whole records covers all the other fields; that the time was set at all is
  // checked separately.
  item.id = id;
  item.indexed_at = (*by_id)->indexed_at;
  EXPECT_TRUE((*by_id)->indexed_at.has_value());
  EXPECT_EQ(**by_id, item);

  Result<std::optional<MediaItem>> by_path = get_media_item_by_path(db_, "/lib/2024/a.jpg");
  ASSERT_TRUE(by_path && *by_path);
  EXPECT_EQ(**by_path, item);
  // Paths are compared with case, and a row that is not found is an empty optional inside a
  // successful result, not an error.
  EXPECT_FALSE(*get_media_item_by_path(db_, "/LIB/2024/a.jpg"));
  EXPECT_FALSE(*get_media_item_by_id(db_, id + 1));
}

TEST_F(MediaStore, UpsertOfAnExistingPathMergesByColumnRule) {
  const std::int64_t id = add(full_item());
  // An old indexing time and two values that no record here carries: if the next write touched
  // these columns, the checks at the end would see it.
  sql("UPDATE media_items SET indexed_at = '2000-01-01 00:00:00', highlight_score = 0.5, "
      "is_duplicate_extra = 1");

  MediaItem again = photo("/lib/2024/a.jpg");  // every optional field absent
  again.file_name = "renamed.jpg";
  again.media_type = "video";
  again.is_protected = false;
  again.capture_kind = "  ";
  // The path decides which row is meant, so the second write returns the id of the first and adds
  // no row.
  EXPECT_EQ(add(again), id);

  const MediaItem stored = **get_media_item_by_id(db_, id);
  EXPECT_EQ(stored.file_name, "renamed.jpg");
  EXPECT_EQ(stored.media_type, "video");
  // Replaced, NULL included.
  EXPECT_FALSE(stored.file_size);
  // Width, height, size and modification time describe the file as it is now, so a missing value
  // replaces the old one instead of leaving a stale number.
  EXPECT_FALSE(stored.width);
  EXPECT_FALSE(stored.height);
  EXPECT_FALSE(stored.modified_at);
  // Kept when the new value is NULL.
  EXPECT_EQ(stored.file_hash, "hash-a");
  EXPECT_EQ(stored.captured_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(stored.scene_tags, full_item().scene_tags);
  EXPECT_EQ(stored.transcript, "hello");
  EXPECT_EQ(stored.cleanup_reviewed_at, 1700000000);
  // The user's protection survives re-indexing; a blank kind keeps the stored one.
  EXPECT_TRUE(stored.is_protected);
  EXPECT_EQ(stored.capture_kind, "screenshot");
  // Never touched by an update.
  EXPECT_EQ(stored.indexed_at, "2000-01-01 00:00:00");
  EXPECT_EQ(stored.highlight_score, 0.5);
  EXPECT_TRUE(stored.is_duplicate_extra);

  // An update strips the blanks around a kind before storing it, unlike the first insert of a
  // path, which stores it as given.
  again.capture_kind = " document ";
  add(again);
  EXPECT_EQ((*get_media_item_by_id(db_, id))->capture_kind, "document");
}

// Re-indexing a renamed, copied or touched photo put back the capture kind indexing
// gives over the one the user chose or the analysis found, and dated a photo without
// a capture time by the day it was copied.
TEST_F(MediaStore, WritesKeepAChosenCaptureKindAndWhatTheSameContentEarned) {
  // The capture time full_item carries, so finding it after the second write means the stored date
  // was kept; kLater is what that write brings.
  constexpr const char* kEarlier = "2024-05-01T10:20:30+00:00";
  constexpr const char* kLater = "2025-01-01T00:00:00+00:00";
  struct Case {
    const char* name;
    bool chosen_by_hand;     // the stored kind "screenshot" is the user's choice
    bool indexing;           // an indexing write, else another writer's (the analysis)
    const char* hash;        // the record's content hash; the row's is "hash-a"
    bool dated_by_file_time;
    const char* kind;
    const char* captured_at;
    bool chosen_for_a_selection = false;  // chosen for many items at once, not for this one
  };
  // Three things decide. A kind the user chose stays in every case, even with a new hash.
  // Otherwise an indexing write keeps the stored kind only while the hash is still "hash-a". The
  // stored date wins only when, with the same hash, the new one was taken from the file's time;
  // all other writes end with kLater.
  const Case cases[] = {
      {"the user's kind outlives a changed file", true, true, "hash-b", false, "screenshot",
       kLater},
      {"and the analysis", true, false, "hash-a", false, "screenshot", kLater},
      {"a kind chosen for a selection outlives the analysis", true, false, "hash-a", false,
       "screenshot", kLater, true},
      {"the same content keeps the kind and its earlier date", false, true, "hash-a", true,
       "screenshot", kEarlier},
      {"the same content takes a capture time of its own", false, true, "hash-a", false,
       "screenshot", kLater},
      {"a changed file is indexed anew", false, true, "hash-b", true, "camera", kLater},
      {"another writer's kind replaces one not chosen", false, false, "hash-a", false, "camera",
       kLater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new row, since a choice made by hand in one case would otherwise
    // protect the kind in the next.
    sql("DELETE FROM media_items");
    const std::int64_t id = add(full_item());
    // Tested first because the selection case has chosen_by_hand set as well and would otherwise
    // take the path for a single item.
    if (c.chosen_for_a_selection) {
      const std::int64_t ids[] = {id};
      ASSERT_TRUE(update_capture_kinds(db_, ids, "screenshot"));
    } else if (c.chosen_by_hand) {
      ASSERT_TRUE(update_capture_kind(db_, id, "screenshot"));
    }
    MediaItem again = photo("/lib/2024/a.jpg");
    again.file_hash = c.hash;
    again.captured_at = kLater;
    again.capture_kind = "camera";
    // Only the indexing write is told where the date came from; the plain upsert has no such
    // option, so dated_by_file_time has no effect in its cases.
    const Result<std::int64_t> written =
        c.indexing
            ? upsert_indexed_media_item(db_, again, {.dated_by_file_time = c.dated_by_file_time})
            : upsert_media_item(db_, again);
    ASSERT_TRUE(written) << written.error().full_text();
    const MediaItem stored = **get_media_item_by_id(db_, id);
    EXPECT_EQ(stored.capture_kind, c.kind);
    EXPECT_EQ(stored.captured_at, c.captured_at);
  }
}

TEST_F(MediaStore, FirstInsertTakesTheRecordAsItIs) {
  MediaItem item = photo("/lib/b.jpg");
  item.capture_kind = " screenshot ";
  item.is_protected = true;
  const MediaItem stored = **get_media_item_by_id(db_, add(item));
  EXPECT_EQ(stored.capture_kind, " screenshot ");
  EXPECT_TRUE(stored.is_protected);
  EXPECT_FALSE(stored.is_duplicate_extra);
}

// The analysis wrote an item it had read back by its path after the file was archived
// or renamed, and so gave the archived file a new row in the library.
TEST_F(MediaStore, AnItemIsWrittenBackOnlyWhileItsRowHoldsItsPath) {
  MediaItem item = photo("/lib/a.jpg");
  item.id = add(item);
  item.scene_tags = R"([{"label":"beach","score":0.9}])";
  // The literal is four bytes of embedding. The query below appends their length to the tags,
  // which is why its expected text ends in 4.
  ASSERT_EQ(rewrite_media_item(db_, item, "\x01\x02\x03\x04"), true);
  EXPECT_EQ(scalar(fmt::format("SELECT scene_tags || length(clip_embedding) FROM media_items "
                               "WHERE id = {}",
                               item.id)),
            R"([{"label":"beach","score":0.9}]4)");

  // The row keeps its id but no longer the path in the item. Matching by id alone would overwrite
  // the renamed row; matching by path alone would create a second one. The result is a plain
  // false, not an error.
  sql("UPDATE media_items SET file_path = '/lib/renamed.jpg'");
  item.aesthetic_score = 7;
  EXPECT_EQ(rewrite_media_item(db_, item), false) << "renamed";
  sql("DELETE FROM media_items");
  EXPECT_EQ(rewrite_media_item(db_, item), false) << "gone (archived)";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "0") << "no row comes back";
}

TEST_F(MediaStore, SeedingWritesMinimalRowsAndKeepsStoredCaptureTimes) {
  MediaItem known = photo("/lib/known.jpg");
  known.captured_at = "2020-01-01T00:00:00+00:00";
  known.camera_model = "X100";
  add(known);
  MediaItem undated = photo("/lib/undated.jpg");
  add(undated);

  std::vector<MediaItem> batch;
  for (const char* path : {"/lib/known.jpg", "/lib/undated.jpg", "/lib/new.mp4"}) {
    MediaItem item = photo(path);
    item.file_size = 10;
    item.captured_at = "2024-02-02T02:02:02+00:00";
    item.modified_at = "2024-02-03T00:00:00+00:00";
    // Set on every record to show that seeding does not write it: the known row keeps "X100" and
    // the new one has no camera model.
    item.camera_model = "ignored";
    batch.push_back(item);
  }
  batch[2].media_type = "video";
  ASSERT_TRUE(seed_media_rows(db_, batch));

  const MediaItem k = **get_media_item_by_path(db_, "/lib/known.jpg");
  // A stored capture time wins over the seeded one, while size and modification time are taken
  // from the batch. The undated row has nothing to keep and so takes the seeded date.
  EXPECT_EQ(k.captured_at, "2020-01-01T00:00:00+00:00");
  EXPECT_EQ(k.camera_model, "X100");
  EXPECT_EQ(k.file_size, 10);
  EXPECT_EQ(k.modified_at, "2024-02-03T00:00:00+00:00");
  EXPECT_EQ((*get_media_item_by_path(db_, "/lib/undated.jpg"))->captured_at,
            "2024-02-02T02:02:02+00:00");
  const MediaItem fresh = **get_media_item_by_path(db_, "/lib/new.mp4");
  EXPECT_EQ(fresh.media_type, "video");
  EXPECT_FALSE(fresh.camera_model);
  EXPECT_EQ(fresh.capture_kind, "camera");
  // An empty batch is a success with nothing to do.
  EXPECT_TRUE(seed_media_rows(db_, {}));
}

TEST_F(MediaStore, SeedingIsAllOrNothing) {
  // Refuses the third of four rows, so "/a" and "/b" are already inserted when the failure comes
  // and must be taken back.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON media_items WHEN NEW.file_path = '/c' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::vector<MediaItem> batch = {photo("/a"), photo("/b"), photo("/c"), photo("/d")};
  Status seeded = seed_media_rows(db_, batch);
  ASSERT_FALSE(seeded);
  EXPECT_EQ(seeded.error().plain_text(), "refused");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "0");
  // The connection is usable afterwards: no transaction was left open.
  EXPECT_TRUE(seed_media_rows(db_, std::vector<MediaItem>{photo("/a")}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "1");
}

// Regression: a scan that removed the newest row gave its id to the next file it found,
// and a person's cover that kept the id showed that file.
TEST_F(MediaStore, ANewRowNeverTakesTheIdOfARemovedOne) {
  add(photo("/a"));
  const std::int64_t newest = add(photo("/b"));
  // Without a record of ids given out, SQLite numbers a new row one above the largest id present,
  // so "/c" would now receive the id that "/b" had.
  sql(fmt::format("DELETE FROM media_items WHERE id = {}", newest));
  const std::int64_t seeded_after = [&] {
    EXPECT_TRUE(seed_media_rows(db_, std::vector<MediaItem>{photo("/c")}));
    return std::stoll(scalar("SELECT id FROM media_items WHERE file_path = '/c'"));
  }();
  EXPECT_GT(seeded_after, newest);
  // An empty table is the extreme case, where numbering would start again at 1. This round goes
  // through the upsert, the one before through seeding, so both ways of adding a row are covered.
  sql("DELETE FROM media_items");
  const std::int64_t upserted_after = add(photo("/d"));
  EXPECT_GT(upserted_after, seeded_after);
}

// Reads one row of media columns in which `column` is replaced by `value`.
Result<MediaItem> map_with(CatalogDb& db, std::string_view column, std::string_view value) {
  std::string columns(kMediaColumns);
  // The column must be spelled exactly as in kMediaColumns, with its COALESCE where it has one. If
  // it is not found, replace throws std::out_of_range.
  const std::size_t at = columns.find(column);
  columns.replace(at, column.size(), std::string(value));
  auto connection = db.lock();
  Result<Statement> row = connection->prepare(
      fmt::format("SELECT {} FROM media_items WHERE file_path = '/row'", columns));
  EXPECT_TRUE(row) << row.error().full_text();
  EXPECT_TRUE(*row->step());
  return map_media_row(*row);
}

TEST_F(MediaStore, RowMappingReadsStorageClassesStrictlyButFlagsLeniently) {
  add(photo("/row"));
  struct Case {
    const char* name;
    std::string_view column;
    std::string_view value;
    std::string outcome;  // a field's value, or "!" and the error
  };
  // A value of the wrong storage class is an error, except that an integer passes as a latitude.
  // 3000000000 is a valid integer for SQLite but exceeds the 32-bit maximum of 2147483647. Flags
  // never fail: 2 counts as set and a text as not set. The name in an error is the expression
  // itself, such as "1.5", because SQLite names a column without an alias after its text.
  const Case cases[] = {
      {"null capture kind", "COALESCE(capture_kind, 'camera')", "NULL", "camera"},
      {"protected 2", "COALESCE(is_protected, 0)", "2", "protected"},
      {"protected as text", "COALESCE(is_protected, 0)", "'yes'", "unprotected"},
      {"integer latitude", "gps_lat", "45", "45"},
      {"width beyond 32 bits", "width", "3000000000", "!Integer 3000000000 out of range at index 6"},
      {"real file size", "file_size", "1.5",
       "!Invalid column type Real at index: 3, name: 1.5"},
      {"null file name", "file_name", "NULL", "!Invalid column type Null at index: 2, name: NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<MediaItem> item = map_with(db_, c.column, c.value);
    std::string outcome;
    if (!item) {
      outcome = "!" + item.error().plain_text();
    } else if (c.column == "gps_lat") {
      outcome = fmt::format("{}", *item->gps_lat);
    } else if (c.column.starts_with("COALESCE(is_")) {
      outcome = item->is_protected ? "protected" : "unprotected";
    } else {
      // Only the capture kind case gets here: the width, size and name cases end as errors above,
      // and a NULL kind is read as "camera".
      outcome = item->capture_kind;
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace
}  // namespace sorvi::db
