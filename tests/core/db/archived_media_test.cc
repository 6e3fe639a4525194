// Rows set aside while their files are archived: out of every library table while
// away, back under the same ids with everything the user gave them.

#include "core/db/archived_media.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/face_store.h"
#include "core/db/manifest_store.h"
#include "core/db/media_edits.h"
#include "core/db/media_moves.h"
#include "core/db/memory_covers.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"

namespace sorvi::db {
namespace {

using testing::photo;

class ArchivedMedia : public testing::CatalogTest {
 protected:
  // The first column of each row the query gives, as text ("NULL" for a null value).
  std::string rows(std::string_view query) {
    auto connection = db_.lock();
    Result<Statement> statement = connection->prepare(query);
    if (!statement) return "error: " + statement.error().full_text();
    std::string text;
    for (;;) {
      Result<bool> row = statement->step();
      if (!row) return "error: " + row.error().full_text();
      if (!*row) return text;
      switch (statement->column_type(0)) {
        case Statement::Type::kNull:
          text += "NULL";
          break;
        case Statement::Type::kInteger:
          text += std::to_string(*statement->column_int(0));
          break;
        default:
          text += statement->column_text(0).value_or("(not text)");
          break;
      }
      text += "\n";
    }
  }

  // Every column of the table's rows that meet `where`, quoted as SQL literals.
  std::string whole_rows(std::string_view table, std::string_view where) {
    const std::string columns =
        scalar(fmt::format("SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') FROM "
                           "pragma_table_info('{}')",
                           table));
    return rows(fmt::format("SELECT {} FROM {} WHERE {}", columns, table, where));
  }

  // Everything the library holds about one media item, and what points at it.
  std::string everything_about(std::int64_t id) {
    return whole_rows("media_items", fmt::format("id = {}", id)) + "tags:\n" +
           whole_rows("tags", fmt::format("media_id = {} ORDER BY id", id)) + "faces:\n" +
           whole_rows("face_instances", fmt::format("media_item_id = {} ORDER BY id", id)) +
           "links:\n" +
           whole_rows("media_people", fmt::format("media_item_id = {} ORDER BY person_id", id)) +
           "covers:\n" +
           rows(fmt::format("SELECT bucket_id FROM memory_bucket_covers WHERE cover_media_id = {} "
                            "ORDER BY bucket_id",
                            id)) +
           rows(
               fmt::format("SELECT id FROM people WHERE cover_media_item_id = {} ORDER BY id", id));
  }

  std::int64_t face(std::int64_t media, std::optional<std::int64_t> person, bool with_preview) {
    Result<std::int64_t> id = insert_face_instance(
        db_, media, "[1,2,3,4]", std::string("\x00\x01\x02", 3), person, 0.8, std::nullopt);
    EXPECT_TRUE(id) << id.error().full_text();
    if (with_preview) {
      const std::filesystem::path preview = previews_ / fmt::format("{}.jpg", *id);
      testing::write_file(preview, "face");
      EXPECT_TRUE(set_face_preview_path(db_, *id, preview.string()));
    }
    return *id;
  }

  // A photo with everything a user can give one: tags, protection, a curation label,
  // scene labels and capture kind set by hand, a named and an unnamed face, a manual
  // person link, the cover of a memory bucket named after the path, and the cover of
  // `cover_of` when given.
  std::int64_t cherished_photo(const std::string& path,
                               std::optional<std::int64_t> cover_of = std::nullopt) {
    MediaItem item = photo(path);
    item.file_hash = "hash-" + path;
    item.captured_at = "2023-06-01T14:03:22+00:00";
    const std::int64_t id = add(item);
    EXPECT_TRUE(add_sorvi_user_tag(db_, id, "holiday"));
    EXPECT_TRUE(add_sorvi_user_tag(db_, id, "family"));
    EXPECT_TRUE(update_protected(db_, id, true));
    EXPECT_TRUE(update_curation_label(db_, id, std::string("pick")));
    const std::vector<std::string> labels = {"beach", "sunset"};
    EXPECT_TRUE(update_scene_tags(db_, id, labels));
    EXPECT_TRUE(update_capture_kind(db_, id, "screenshot"));
    sql(fmt::format(
        "UPDATE media_items SET clip_embedding = x'0a0b0c', highlight_score = 0.7 WHERE id = {}",
        id));
    face(id, ann_, true);
    face(id, std::nullopt, true);
    EXPECT_TRUE(add_media_person_link(db_, id, bob_));
    EXPECT_TRUE(memory_bucket_set_cover(db_, "bucket " + path, id));
    if (cover_of) {
      EXPECT_TRUE(set_person_cover(db_, *cover_of, id));
    }
    return id;
  }

  std::int64_t library_rows() { return std::stoll(scalar("SELECT COUNT(*) FROM media_items")); }

  const std::filesystem::path previews_ = face_preview_dir(dir_.path() / "thumbs");
  const std::int64_t ann_ = *insert_person(db_, "Ann");
  const std::int64_t bob_ = *insert_person(db_, "Bob");
};

TEST_F(ArchivedMedia, ARowSetAsideLeavesTheLibraryAndComesBackAsItWas) {
  const std::int64_t id = cherished_photo("/lib/a.jpg", ann_);
  const std::int64_t other = cherished_photo("/lib/b.jpg", bob_);
  const std::string before = everything_about(id);
  const std::string other_before = everything_about(other);

  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg", "/lib/missing.jpg"}), 1);
  EXPECT_EQ(library_rows(), 1);
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM face_instances WHERE media_item_id = {}", id)),
            "0");
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM media_people WHERE media_item_id = {}", id)),
            "0");
  EXPECT_EQ(scalar("SELECT quote(cover_media_id) FROM memory_bucket_covers WHERE bucket_id = "
                   "'bucket /lib/a.jpg'"),
            "NULL");
  EXPECT_EQ(scalar(fmt::format("SELECT cover_media_item_id FROM people WHERE id = {}", ann_)),
            std::to_string(id))
      << "a person's cover keeps the id, to show it again when the row is back";
  EXPECT_EQ(unclaimed_archive_ids(db_), std::vector<std::string>{"run"});
  for (const auto& entry : std::filesystem::directory_iterator(previews_)) {
    EXPECT_TRUE(std::filesystem::exists(entry.path())) << "previews wait for their faces";
  }

  EXPECT_EQ(restore_archived_media(db_, "run", "/lib/missing.jpg", previews_), std::nullopt);
  EXPECT_EQ(restore_archived_media(db_, "run", "/lib/a.jpg", previews_), id);
  EXPECT_EQ(everything_about(id), before);
  EXPECT_EQ(everything_about(other), other_before);
  EXPECT_EQ(unclaimed_archive_ids(db_), std::vector<std::string>{});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM archived_tags") +
                scalar("SELECT COUNT(*) FROM archived_face_instances") +
                scalar("SELECT COUNT(*) FROM archived_media_people") +
                scalar("SELECT COUNT(*) FROM archived_memory_covers"),
            "0000");
}

// The rows of a manifest go back together: each as it was, its search entry with it, and
// a row whose path a scan took meanwhile still meets that row on the way.
TEST_F(ArchivedMedia, RowsPutBackTogetherComeBackAsTheyWereAndAreFoundBySearch) {
  const std::vector<std::string> paths = {"/lib/a.jpg", "/lib/b.jpg", "/lib/c.jpg",
                                          "/lib/plain.jpg"};
  const std::vector<std::int64_t> ids = {cherished_photo(paths[0], ann_),
                                         cherished_photo(paths[1], bob_),
                                         cherished_photo(paths[2]), add(photo(paths[3]))};
  const auto search_entry = [&](std::int64_t id) {
    return whole_rows("media_search_text", fmt::format("id = {}", id));
  };
  const auto found_by = [&](std::string_view word) {
    return rows(fmt::format(
        "SELECT rowid FROM media_search WHERE media_search MATCH '{}' ORDER BY rowid", word));
  };
  std::vector<std::string> before, entries_before;
  for (std::int64_t id : ids) {
    before.push_back(everything_about(id));
    entries_before.push_back(search_entry(id));
  }
  const std::string holiday_before = found_by("holiday"), plain_before = found_by("plain");
  ASSERT_EQ(set_media_aside(db_, "run", paths), 4);
  EXPECT_EQ(found_by("holiday"), "");
  const std::int64_t newcomer = add(photo(paths[2]));  // a scan found c.jpg meanwhile

  std::vector<std::string> asked = paths;
  asked.push_back(paths[0]);  // named twice, back once
  asked.push_back("/lib/never-set-aside.jpg");
  EXPECT_EQ(restore_archived_media_paths(db_, "run", asked, previews_), paths);
  for (const std::size_t i : {0, 1, 3}) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(everything_about(ids[i]), before[i]);
    EXPECT_EQ(search_entry(ids[i]), entries_before[i]);
  }
  EXPECT_EQ(scalar(fmt::format("SELECT id FROM media_items WHERE file_path = '{}'", paths[2])),
            std::to_string(ids[2]));
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM media_items WHERE id = {}", newcomer)), "0");
  EXPECT_EQ(found_by("holiday"), holiday_before);
  EXPECT_EQ(found_by("plain"), plain_before);
  sql("INSERT INTO media_search (media_search, rank) VALUES ('integrity-check', 1)");
  EXPECT_EQ(paths_set_aside(db_, "run"), std::vector<std::string>{});
}

TEST_F(ArchivedMedia, AMemoryCoverComesBackOnlyWhereNoneWasChosenSince) {
  const std::int64_t id = cherished_photo("/lib/a.jpg");
  ASSERT_TRUE(memory_bucket_set_cover(db_, "2023-07", id));
  ASSERT_TRUE(memory_bucket_set_cover(db_, "2023-08", id));
  ASSERT_TRUE(memory_bucket_set_cover(db_, "bucket /lib/a.jpg", std::nullopt));
  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg"}), 1);
  const std::int64_t newer = add(photo("/lib/new.jpg"));
  ASSERT_TRUE(memory_bucket_set_cover(db_, "2023-07", newer));         // chosen anew
  ASSERT_TRUE(memory_bucket_set_cover(db_, "2023-08", std::nullopt));  // cleared
  ASSERT_TRUE(delete_person(db_, ann_));

  ASSERT_EQ(restore_archived_media(db_, "run", "/lib/a.jpg", previews_), id);
  EXPECT_EQ(rows("SELECT bucket_id || '=' || quote(cover_media_id) FROM memory_bucket_covers ORDER "
                 "BY bucket_id"),
            fmt::format("2023-07={}\n", newer));
  EXPECT_EQ(
      rows(fmt::format("SELECT quote(person_id) FROM face_instances WHERE media_item_id = {}", id)),
      "NULL\nNULL\n")
      << "Ann was deleted meanwhile";
  EXPECT_EQ(rows(fmt::format("SELECT person_id FROM media_people WHERE media_item_id = {}", id)),
            fmt::format("{}\n", bob_));
}

TEST_F(ArchivedMedia, IdsSetAsideAreNeverHandedOutAgain) {
  add(photo("/lib/first.jpg"));
  const std::int64_t id = cherished_photo("/lib/a.jpg");  // the highest media and face ids
  const std::string top_face = scalar("SELECT MAX(id) FROM face_instances");
  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg"}), 1);

  ASSERT_TRUE(seed_media_rows(db_, std::vector<MediaItem>{photo("/lib/seeded.jpg")}));
  EXPECT_GT(std::stoll(scalar("SELECT id FROM media_items WHERE file_path = '/lib/seeded.jpg'")),
            id);
  sql("DELETE FROM media_items WHERE file_path = '/lib/seeded.jpg'");
  const std::int64_t added = add(photo("/lib/new.jpg"));
  EXPECT_GT(added, id);
  EXPECT_GT(face(added, std::nullopt, false), std::stoll(top_face));
  EXPECT_EQ(restore_archived_media(db_, "run", "/lib/a.jpg", previews_), id);

  // An id taken all the same (by hand) fails and leaves the row set aside.
  ASSERT_EQ(set_media_aside(db_, "again", {"/lib/a.jpg"}), 1);
  sql(
      fmt::format("INSERT INTO media_items (id, file_path, file_name, media_type) VALUES ({}, "
                  "'/x', 'x', 'photo')",
                  id));
  const Result<std::optional<std::int64_t>> refused =
      restore_archived_media(db_, "again", "/lib/a.jpg", previews_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), fmt::format("media id {} is taken", id));
  EXPECT_EQ(paths_set_aside(db_, "again"), std::vector<std::string>{"/lib/a.jpg"});

  // Put back with others, it waits aside while they come back.
  ASSERT_EQ(set_media_aside(db_, "again", {"/lib/first.jpg", "/lib/new.jpg"}), 2);
  EXPECT_EQ(restore_archived_media_paths(
                db_, "again", {"/lib/first.jpg", "/lib/a.jpg", "/lib/gone.jpg", "/lib/new.jpg"},
                previews_),
            (std::vector<std::string>{"/lib/first.jpg", "/lib/new.jpg"}));
  EXPECT_EQ(paths_set_aside(db_, "again"), std::vector<std::string>{"/lib/a.jpg"});
  EXPECT_EQ(
      scalar(
          "SELECT COUNT(*) FROM media_items WHERE file_path IN ('/lib/first.jpg', '/lib/new.jpg')"),
      "2");
}

// Regression: a face found by face detection took the id of a face set aside and wrote
// its preview over that face's; after undo the named face showed another photo's crop,
// and deleting one of the two removed the file of both.
TEST_F(ArchivedMedia, FacesSetAsideKeepTheirIdsAndPreviewsFromNewFaces) {
  const std::int64_t kept = cherished_photo("/lib/a.jpg");  // the highest face ids
  const std::string named_face = scalar("SELECT MIN(id) FROM face_instances");
  const std::filesystem::path named_preview = previews_ / (named_face + ".jpg");
  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg"}), 1);

  const std::int64_t other = add(photo("/lib/b.jpg"));
  const auto detect = [&](std::int64_t media) {
    return store_faces_of_media(
        db_, media, {{"[5.0,5.0,20.0,20.0]", std::string("\x01\x02\x03\x04", 4)}}, false,
        std::nullopt, previews_, [&](const std::vector<std::int64_t>& ids) {
          std::vector<std::optional<std::string>> paths;
          for (std::int64_t id : ids) {
            const std::filesystem::path path = previews_ / fmt::format("{}.jpg", id);
            testing::write_file(path, "new face");
            paths.push_back(path.string());
          }
          return paths;
        });
  };
  Result<std::vector<std::int64_t>> found = detect(other);
  ASSERT_TRUE(found) << found.error().full_text();
  EXPECT_GT(found->front(), std::stoll(named_face) + 1);
  EXPECT_EQ(sorvi::testing::read_file(named_preview), "face");

  // A face that took a set-aside id all the same (a catalogue of a build without the
  // guard): the face set aside comes back under a new id, through the guard, without
  // the other's preview; deleting either leaves the other's file.
  ASSERT_TRUE(delete_face_instances(db_, *found, previews_));
  sql(fmt::format("INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, "
                  "face_preview_path) VALUES ({}, {}, '[]', x'00', '{}')",
                  named_face, other, named_preview.string()));
  ASSERT_TRUE(restore_archived_media(db_, "run", "/lib/a.jpg", previews_));
  const std::string back = scalar(fmt::format(
      "SELECT id || ' ' || quote(face_preview_path) || ' ' || person_id FROM face_instances "
      "WHERE media_item_id = {} AND person_id IS NOT NULL",
      kept));
  EXPECT_EQ(back, fmt::format("{} NULL {}", std::stoll(named_face) + 2, ann_));
  ASSERT_TRUE(delete_face_instances(db_, {std::stoll(named_face) + 2}, previews_));
  EXPECT_TRUE(std::filesystem::exists(named_preview));
  sql(fmt::format("UPDATE face_instances SET face_preview_path = '{}' WHERE media_item_id = {}",
                  named_preview.string(), kept));
  ASSERT_TRUE(delete_face_instances(db_, {std::stoll(named_face)}, previews_));
  EXPECT_TRUE(std::filesystem::exists(named_preview));
}

// Regression: the row a scan gave the file meanwhile was dropped with the tag the user
// had given it since.
TEST_F(ArchivedMedia, WhatAScanOrTheWatcherDidMeanwhileGivesWayButWhatTheUserGaveIsKept) {
  const std::int64_t id = cherished_photo("/lib/a.jpg");
  const std::string before = everything_about(id);
  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg"}), 1);
  // A scan indexes the file again before undo's row is back, and the user tags it.
  const std::int64_t newcomer = add(photo("/lib/a.jpg"));
  const std::int64_t newcomer_face = face(newcomer, std::nullopt, true);
  ASSERT_TRUE(add_sorvi_user_tag(db_, newcomer, "fresh"));

  ASSERT_EQ(restore_archived_media(db_, "run", "/lib/a.jpg", previews_), id);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items WHERE file_path = '/lib/a.jpg'"), "1");
  EXPECT_EQ(scalar(fmt::format("SELECT group_concat(tag_value) FROM (SELECT tag_value FROM tags "
                               "WHERE media_id = {} ORDER BY tag_value)",
                               id)),
            "family,fresh,holiday");
  EXPECT_FALSE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", newcomer_face)));
  // The rest is as it was (tag ids are not kept: the newcomer's took one meanwhile).
  const auto but_tags = [](std::string text) {
    return text.erase(text.find("tags:\n"), text.find("faces:\n") - text.find("tags:\n"));
  };
  EXPECT_EQ(but_tags(everything_about(id)), but_tags(before));
}

TEST_F(ArchivedMedia, AManifestClaimsTheRowsOfTheFilesThatWent) {
  const std::int64_t early = cherished_photo("/lib/early.jpg");
  const std::int64_t live = cherished_photo("/lib/live.jpg");
  const std::int64_t stayed = cherished_photo("/lib/stayed.jpg");
  const std::string early_before = everything_about(early), live_before = everything_about(live);
  ASSERT_EQ(set_media_aside(db_, "token", {"/lib/early.jpg", "/lib/stayed.jpg"}), 2);
  add(photo("/lib/early.jpg"));  // a scan indexing the file before it moved

  // early.jpg and live.jpg went into the archive; stayed.jpg did not.
  ASSERT_TRUE(claim_archived_media(db_, "m1", {"/lib/early.jpg", "/lib/live.jpg", "/lib/gone.jpg"},
                                   previews_));
  ASSERT_TRUE(save_operation_manifest(db_, "m1", "[]"));
  EXPECT_EQ(library_rows(), 0) << "the rescanned row of a file now archived is dropped";
  EXPECT_EQ(paths_set_aside(db_, "m1"),
            (std::vector<std::string>{"/lib/early.jpg", "/lib/live.jpg"}));
  EXPECT_EQ(unclaimed_archive_ids(db_), std::vector<std::string>{"token"});
  EXPECT_EQ(restore_all_archived_media(db_, "token", previews_), 1);
  EXPECT_EQ(scalar("SELECT file_path FROM media_items"), "/lib/stayed.jpg");
  EXPECT_EQ(scalar("SELECT id FROM media_items"), std::to_string(stayed));

  // Claiming again (a retry after the manifest could not be stored) changes nothing.
  ASSERT_TRUE(claim_archived_media(db_, "m1", {"/lib/early.jpg", "/lib/live.jpg"}, previews_));
  EXPECT_EQ(restore_all_archived_media(db_, "m1", previews_), 2);
  EXPECT_EQ(everything_about(early), early_before);
  EXPECT_EQ(everything_about(live), live_before);
}

TEST_F(ArchivedMedia, DroppingForgetsTheRowsAndTheirPreviews) {
  const std::int64_t id = cherished_photo("/lib/a.jpg");
  const std::string preview = scalar(fmt::format(
      "SELECT face_preview_path FROM face_instances WHERE media_item_id = {} ORDER BY id LIMIT 1",
      id));
  ASSERT_EQ(set_media_aside(db_, "m1", {"/lib/a.jpg"}), 1);
  ASSERT_EQ(set_media_aside(db_, "m2", {"/lib/b.jpg"}), 0);
  ASSERT_TRUE(drop_archived_media(db_, "m1", previews_));
  EXPECT_FALSE(std::filesystem::exists(preview));
  EXPECT_EQ(restore_archived_media(db_, "m1", "/lib/a.jpg", previews_), std::nullopt);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM archived_face_instances"), "0");
}

// Marking an undo done forgot every row still set aside, those of files that came back
// but could not be put back included.
TEST_F(ArchivedMedia, AnUndoneManifestKeepsTheRowsOfReturnedFilesAsideUntilTheyAreBack) {
  const std::int64_t back = cherished_photo("/lib/back.jpg", ann_);
  cherished_photo("/lib/lost.jpg", bob_);
  ASSERT_EQ(set_media_aside(db_, "m1", {"/lib/back.jpg", "/lib/lost.jpg"}), 2);
  ASSERT_TRUE(save_operation_manifest(db_, "m1", "[]"));
  ASSERT_TRUE(mark_manifest_undone(db_, "m1"));
  // The file of back.jpg returned; lost.jpg did not.
  ASSERT_TRUE(drop_archived_media(db_, "m1", previews_, {"/lib/back.jpg"}));
  EXPECT_EQ(paths_set_aside(db_, "m1"), std::vector<std::string>{"/lib/back.jpg"});
  EXPECT_EQ(partly_undone_manifests(db_),
            (std::vector<std::pair<std::string, std::string>>{{"m1", "[]"}}));
  EXPECT_EQ(list_manifests(db_, 1)->at(0).partly_undone, true);

  EXPECT_EQ(restore_archived_media(db_, "m1", "/lib/back.jpg", previews_), back);
  EXPECT_TRUE(partly_undone_manifests(db_)->empty());
  EXPECT_EQ(list_manifests(db_, 1)->at(0).partly_undone, false);
  EXPECT_EQ(list_manifests(db_, 1)->at(0).undone, true);
}

TEST_F(ArchivedMedia, AColumnTheLibraryGainsLaterIsKeptToo) {
  sql("ALTER TABLE media_items ADD COLUMN rating INTEGER");
  db_ = open();  // the next start mirrors the new column
  MediaItem item = photo("/lib/a.jpg");
  const std::int64_t id = add(item);
  sql(fmt::format("UPDATE media_items SET rating = 5 WHERE id = {}", id));
  ASSERT_EQ(set_media_aside(db_, "run", {"/lib/a.jpg"}), 1);
  ASSERT_EQ(restore_archived_media(db_, "run", "/lib/a.jpg", previews_), id);
  EXPECT_EQ(scalar(fmt::format("SELECT rating FROM media_items WHERE id = {}", id)), "5");
}

}  // namespace
}  // namespace sorvi::db
