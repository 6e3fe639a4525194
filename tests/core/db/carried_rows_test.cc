// Carrying a row to its file's new path, and the devices files were found on.

#include "core/db/carried_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/face_store.h"
#include "core/db/file_devices.h"
#include "core/db/look_signatures.h"
#include "core/db/media_edits.h"
#include "core/db/memory_covers.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"

namespace sorvi::db {
namespace {

using testing::photo;

// Each test adds rows through the shared catalogue helpers, carries them with carry() or a direct
// call, then reads the tables back with plain SQL. The person and the preview folder are members,
// so they exist before a test body runs and the gift callbacks can rely on them.
class CarriedRows : public testing::CatalogTest {
 protected:
  // The hash and size are the caller's because rows are matched by content. The phash, modified
  // time and thumbnail path follow a fixed pattern because a stored look is keyed by those three,
  // and the first test spells the same values out again to build a matching key. Changing one here
  // breaks that test.
  std::int64_t add_photo(const std::string& path, const std::string& hash, std::int64_t size) {
    MediaItem item = photo(path);
    item.file_hash = hash;
    item.file_size = size;
    item.phash = "00ff00ff00ff00ff";
    item.modified_at = "2024-05-01T10:20:30+00:00";
    item.thumbnail_path = "/thumbs/" + item.file_name + "_512_o3.jpg";
    return add(item);
  }

  // A face on the row, with a preview file; its path.
  std::filesystem::path face_with_preview(std::int64_t media, std::optional<std::int64_t> person) {
    // The preview file is named after the face's id, so the face has to be inserted first and
    // given its path in a second step.
    Result<std::int64_t> face = insert_face_instance(db_, media, "[1,2,3,4]",
                                                     std::string("\x01\x02", 2), person, 0.8,
                                                     std::nullopt);
    EXPECT_TRUE(face) << face.error().full_text();
    const std::filesystem::path preview = previews_ / fmt::format("{}.jpg", *face);
    testing::write_file(preview, "face");
    EXPECT_TRUE(set_face_preview_path(db_, *face, preview.string()));
    return preview;
  }

  // Leaves when_taken at its default. Under that default a row already at the new path is removed
  // if it holds nothing from the user; otherwise the carry stops with kTaken.
  Result<Carried> carry(std::int64_t id, std::string_view from, std::string_view to,
                        std::optional<std::string> thumbnail = std::nullopt) {
    return carry_media_row(
        db_, RowCarry{id, std::string(from), std::string(to), std::move(thumbnail)}, previews_);
  }

  // Everything the user may give a row, one at a time.
  struct Gift {
    const char* what;
    // The fixture is passed in because gifts() is static and its lambdas capture nothing. Each
    // callback uses the passed fixture's database and, where it needs a person, its Ann.
    std::function<void(CarriedRows&, std::int64_t)> give;
  };
  // Each entry on its own must be enough to make a row count as the user's. A new kind of user
  // data belongs in this list, so that the test running through it checks that such a row is not
  // removed.
  static std::vector<Gift> gifts() {
    return {
        {"a tag",
         [](CarriedRows& t, std::int64_t id) {
           ASSERT_TRUE(add_sorvi_user_tag(t.db_, id, "x"));
         }},
        {"protection",
         [](CarriedRows& t, std::int64_t id) { ASSERT_TRUE(update_protected(t.db_, id, true)); }},
        {"a curation label",
         [](CarriedRows& t, std::int64_t id) {
           ASSERT_TRUE(update_curation_label(t.db_, id, std::string("pick")));
         }},
        {"a clean-up review",
         [](CarriedRows& t, std::int64_t id) {
           t.sql(fmt::format("UPDATE media_items SET cleanup_reviewed_at = 1 WHERE id = {}", id));
         }},
        {"a capture kind chosen by hand",
         [](CarriedRows& t, std::int64_t id) {
           // A new photo row has the kind "camera" anyway, so the value does not change here. What
           // has to count is that the kind was set by hand.
           ASSERT_TRUE(update_capture_kind(t.db_, id, "camera"));
         }},
        {"a named face", [](CarriedRows& t, std::int64_t id) { t.face_with_preview(id, t.ann_); }},
        {"a manual person link",
         [](CarriedRows& t, std::int64_t id) {
           ASSERT_TRUE(add_media_person_link(t.db_, id, t.ann_));
         }},
        {"a person's cover",
         [](CarriedRows& t, std::int64_t id) { ASSERT_TRUE(set_person_cover(t.db_, t.ann_, id)); }},
        {"a memory's cover",
         [](CarriedRows& t, std::int64_t id) {
           ASSERT_TRUE(memory_bucket_set_cover(t.db_, "m", id));
         }},
    };
  }

  // Handed to every carry, which needs the folder to delete the preview files of faces that go
  // away with their row.
  const std::filesystem::path previews_ = face_preview_dir(dir_.path() / "thumbs");
  const std::int64_t ann_ = *insert_person(db_, "Ann");
};

// The row is updated in place and keeps its id, which is why tags, faces and previews that refer
// to that id need no rewriting. The look is the exception, since its key contains the thumbnail
// path.
TEST_F(CarriedRows, ARowFollowsItsFileWithEverythingOnItAndItsLook) {
  const std::int64_t id = add_photo("/lib/a.jpg", "h1", 10);
  ASSERT_TRUE(add_sorvi_user_tag(db_, id, "holiday"));
  const std::filesystem::path preview = face_with_preview(id, ann_);
  // The key is built from the row's phash, modified time and thumbnail path before the move. The
  // carry changes the thumbnail from a.jpg_512_o3.jpg to b.jpg_512_o3.jpg, so the look stays valid
  // only if its key is brought up to date in the same step.
  const StoredLook look{id,
                        look_source_key(std::string("00ff00ff00ff00ff"),
                                        std::string("2024-05-01T10:20:30+00:00"),
                                        std::string("/thumbs/a.jpg_512_o3.jpg")),
                        "look"};
  ASSERT_TRUE(store_looks(db_, std::span(&look, 1)));

  ASSERT_EQ(carry(id, "/lib/a.jpg", "/lib/trip/b.jpg", "/thumbs/b.jpg_512_o3.jpg"),
            Carried::kDone);
  EXPECT_EQ(
      scalar("SELECT file_path || '|' || file_name || '|' || thumbnail_path FROM media_items"),
      "/lib/trip/b.jpg|b.jpg|/thumbs/b.jpg_512_o3.jpg");
  EXPECT_EQ(scalar("SELECT id FROM media_items"), std::to_string(id));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags WHERE tag_value = 'holiday'"), "1");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances WHERE person_id IS NOT NULL"), "1");
  EXPECT_TRUE(std::filesystem::exists(preview));
  const Result<std::vector<LookSource>> sources = load_look_sources(db_, std::vector{id});
  ASSERT_TRUE(sources && sources->size() == 1u);
  EXPECT_EQ(sources->front().look, "look");  // still the look of its present source

  // Without a thumbnail to carry, the path is cleared for indexing to make one.
  ASSERT_EQ(carry(id, "/lib/trip/b.jpg", "/lib/c.jpg"), Carried::kDone);
  // quote() turns a null into the text NULL, which tells a cleared path apart from an empty one.
  EXPECT_EQ(scalar("SELECT quote(thumbnail_path) FROM media_items"), "NULL");
}

// The old path acts as a guard: a carry planned from an outdated view of the library must not move
// a row that has since gone elsewhere.
TEST_F(CarriedRows, ARowMovedMeanwhileIsLeftAlone) {
  const std::int64_t id = add_photo("/lib/a.jpg", "h1", 10);
  ASSERT_TRUE(carry(id, "/lib/a.jpg", "/lib/b.jpg"));
  EXPECT_EQ(carry(id, "/lib/a.jpg", "/lib/c.jpg"), Carried::kMovedMeanwhile);
  // The path is right this time but no row has this id, so id and path must both match. A missing
  // row gives the same outcome as a moved one, not an error.
  EXPECT_EQ(carry(id + 1, "/lib/b.jpg", "/lib/c.jpg"), Carried::kMovedMeanwhile);
  EXPECT_EQ(scalar("SELECT file_path FROM media_items"), "/lib/b.jpg");
}

// Outcomes come back one per request and in the same order. An error or a skipped row must neither
// stop the later requests nor undo the earlier ones.
TEST_F(CarriedRows, RowsCarriedTogetherFailOneByOne) {
  const std::int64_t a = add_photo("/lib/a.jpg", "h1", 10);
  const std::int64_t b = add_photo("/lib/b.jpg", "h2", 10);
  const std::int64_t c = add_photo("/lib/c.jpg", "h3", 10);
  // A yielding row the refused carry would have removed first: it must stay.
  const std::int64_t fresh = add_photo("/lib/new/b.jpg", "h2", 10);
  // Only the path update of b is refused. By then the row at /lib/new/b.jpg has had to make room,
  // so finding it still there at the end proves that its removal was rolled back together with the
  // failed update.
  sql("CREATE TRIGGER refuse BEFORE UPDATE OF file_path ON media_items "
      "WHEN OLD.file_path = '/lib/b.jpg' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Row c is asked for twice. The first request names a path it is not at and is skipped; the
  // second names its real path and succeeds, so a skipped request does not rule out a later one
  // for the same row.
  const std::vector<RowCarry> carries = {{a, "/lib/a.jpg", "/lib/new/a.jpg", std::nullopt},
                                         {b, "/lib/b.jpg", "/lib/new/b.jpg", std::nullopt},
                                         {c, "/lib/gone.jpg", "/lib/new/c.jpg", std::nullopt},
                                         {c, "/lib/c.jpg", "/lib/new/c.jpg", std::nullopt}};
  const std::vector<Result<Carried>> outcomes = carry_media_rows(db_, carries, previews_);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0], Carried::kDone);
  ASSERT_FALSE(outcomes[1]);
  EXPECT_EQ(outcomes[1].error().plain_text(), "refused");
  EXPECT_EQ(outcomes[2], Carried::kMovedMeanwhile);
  EXPECT_EQ(outcomes[3], Carried::kDone);
  // The inner query sorts by id, so the text lists a, b, c and fresh in the order they were added.
  EXPECT_EQ(scalar("SELECT group_concat(id || '=' || file_path) FROM (SELECT * FROM media_items "
                   "ORDER BY id)"),
            fmt::format("{}=/lib/new/a.jpg,{}=/lib/b.jpg,{}=/lib/new/c.jpg,{}=/lib/new/b.jpg", a,
                        b, c, fresh));
}

TEST_F(CarriedRows, ARowAtTheNewPathGivesWayOnlyWhenItHoldsNothingOfTheUsers) {
  // One that an indexing just made, with an unnamed face: it goes, its preview too.
  const std::int64_t old_row = add_photo("/lib/a.jpg", "h1", 10);
  const std::int64_t fresh = add_photo("/lib/b.jpg", "h1", 10);
  const std::filesystem::path fresh_preview = face_with_preview(fresh, std::nullopt);
  ASSERT_EQ(carry(old_row, "/lib/a.jpg", "/lib/b.jpg"), Carried::kDone);
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM media_items"), std::to_string(old_row));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances"), "0");
  EXPECT_FALSE(std::filesystem::exists(fresh_preview));

  for (const Gift& gift : gifts()) {
    SCOPED_TRACE(gift.what);
    // Clears what the previous gift left behind. Ann herself stays because later gifts need her,
    // but her cover is reset so that it cannot point at a row of this round that happens to get
    // the old id.
    sql("DELETE FROM media_people; DELETE FROM tags; DELETE FROM memory_bucket_covers; "
        "UPDATE people SET cover_media_item_id = NULL; DELETE FROM media_items");
    const std::int64_t gone = add_photo("/lib/a.jpg", "h1", 10);
    const std::int64_t taken = add_photo("/lib/b.jpg", "h1", 10);
    gift.give(*this, taken);
    const std::vector<std::string> hashes = {"h1"};
    const Result<std::vector<RowContent>> rows = rows_with_content(db_, hashes, {});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->front().id, gone);
    // Both rows have the same hash, size, phash and kind of thumbnail path, and only the other got
    // a gift. Data that indexing fills in therefore does not count as the user's.
    EXPECT_FALSE(rows->front().holds_users);
    EXPECT_EQ(rows->back().id, taken);
    EXPECT_TRUE(rows->back().holds_users);

    // Refusing must leave both rows where they were, so the caller can still decide what to do
    // with them.
    EXPECT_EQ(carry(gone, "/lib/a.jpg", "/lib/b.jpg"), Carried::kTaken);
    EXPECT_EQ(scalar("SELECT group_concat(file_path, ',') FROM media_items ORDER BY id"),
              "/lib/a.jpg,/lib/b.jpg");
  }
}

// Regression: two identical copies, each with the same person's face in the same place:
// when one went, the other showed that face twice; and a photo renamed over another
// given one kept the replaced picture's face boxes.
TEST_F(CarriedRows, TwoRowsOfOnePictureBecomeOneWithoutDoublingAnything) {
  const std::int64_t bob = *insert_person(db_, "Bob");
  // Faces count as being in the same place when their boxes match, and the cases here use
  // identical box texts for that. No person means an unnamed face.
  struct Face {
    const char* box;
    std::optional<std::int64_t> person;
  };
  // The row with the going faces is carried onto the path of the row with the staying faces, and
  // the second row survives.
  struct Case {
    const char* what;
    std::vector<Face> going, staying;
    std::string faces_after;  // of the row that stays: box=person, by box
  };
  // Names decide what is carried over. In the fourth case the going row has Ann at [1,2,3,4] and
  // an unnamed face at [40,40,8,8]; only Ann's arrives, since an unnamed face holds nothing from
  // the user. Where both rows have a named face in one place, the staying row's name wins.
  const Case cases[] = {
      {"the same person in the same place: once",
       {{"[1,2,3,4]", ann_}}, {{"[1,2,3,4]", ann_}}, "[1,2,3,4]=Ann"},
      {"a named face over an unnamed one names it",
       {{"[1,2,3,4]", ann_}}, {{"[1,2,3,4]", std::nullopt}}, "[1,2,3,4]=Ann"},
      {"over another person's face: that one stays",
       {{"[1,2,3,4]", ann_}}, {{"[1,2,3,4]", bob}}, "[1,2,3,4]=Bob"},
      {"a named face where the other has none comes along",
       {{"[1,2,3,4]", ann_}, {"[40,40,8,8]", std::nullopt}}, {}, "[1,2,3,4]=Ann"},
      {"faces in other places both stay",
       {{"[40,40,8,8]", ann_}}, {{"[1,2,3,4]", bob}}, "[1,2,3,4]=Bob,[40,40,8,8]=Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sql("DELETE FROM media_people; DELETE FROM tags; DELETE FROM memory_bucket_covers; "
        "UPDATE people SET cover_media_item_id = NULL; DELETE FROM media_items");
    const std::int64_t going = add_photo("/lib/a.jpg", "h1", 10);
    const std::int64_t staying = add_photo("/lib/b.jpg", "h1", 10);
    // One tag is on both rows and one only on the going row, so the merged row must end with "a"
    // and a single "both". The person link below is on both rows for the same reason, while
    // protection is set only on the row that disappears.
    ASSERT_TRUE(add_sorvi_user_tag(db_, going, "both"));
    ASSERT_TRUE(add_sorvi_user_tag(db_, going, "a"));
    ASSERT_TRUE(add_sorvi_user_tag(db_, staying, "both"));
    ASSERT_TRUE(add_media_person_link(db_, going, ann_));
    ASSERT_TRUE(add_media_person_link(db_, staying, ann_));
    ASSERT_TRUE(update_protected(db_, going, true));
    sql(fmt::format("UPDATE media_items SET face_count = 0 WHERE id = {}", staying));
    std::vector<std::filesystem::path> previews;
    // Pairs each list of faces with its row, by pointer so that the lists are not copied. The
    // previews of both rows end up in one list for the check at the end.
    for (const auto& [faces, row] : {std::pair{&c.going, going}, std::pair{&c.staying, staying}}) {
      for (const Face& face : *faces) {
        const Result<std::int64_t> id = insert_face_instance(
            db_, row, face.box, std::string("\x01\x02", 2), face.person, std::nullopt,
            std::nullopt);
        ASSERT_TRUE(id);
        previews.push_back(previews_ / fmt::format("{}.jpg", *id));
        testing::write_file(previews.back(), "face");
        ASSERT_TRUE(set_face_preview_path(db_, *id, previews.back().string()));
      }
    }

    // With kYield the carried row is the one that gives way: what the user gave it moves to the
    // row already at the new path, and then it is deleted. The outcome is kYielded rather than
    // kDone because the id asked for no longer exists.
    ASSERT_EQ(carry_media_row(db_,
                              {.id = going,
                               .from = "/lib/a.jpg",
                               .to = "/lib/b.jpg",
                               .when_taken = WhenTaken::kYield},
                              previews_),
              Carried::kYielded);
    EXPECT_EQ(scalar("SELECT group_concat(id) FROM media_items"), std::to_string(staying));
    EXPECT_EQ(scalar("SELECT group_concat(tag_value) FROM (SELECT tag_value FROM tags ORDER BY "
                     "tag_value)"),
              "a,both");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_people"), "1");
    EXPECT_EQ(scalar("SELECT is_protected FROM media_items"), "1");
    // The left join keeps unnamed faces, and COALESCE gives them an empty name. Without it their
    // text would be null and group_concat would silently leave them out.
    EXPECT_EQ(scalar("SELECT group_concat(bbox_json || '=' || COALESCE(p.display_name, '')) FROM "
                     "(SELECT * FROM face_instances ORDER BY bbox_json) f LEFT JOIN people p ON "
                     "p.id = f.person_id"),
              c.faces_after);
    // Each face contributes one equals sign to the expected text, so
    // "[1,2,3,4]=Bob,[40,40,8,8]=Ann" stands for a count of 2. The stored count must match the
    // faces after the merge.
    EXPECT_EQ(scalar("SELECT face_count FROM media_items"),
              std::to_string(std::ranges::count(c.faces_after, '=')));
    // A face that went took its preview along; every face that stays keeps its own.
    for (const std::filesystem::path& preview : previews) {
      // The file must exist exactly when one remaining face names it. This catches both a leftover
      // file and one deleted from under a face that stayed.
      EXPECT_EQ(std::filesystem::exists(preview),
                scalar(fmt::format("SELECT COUNT(*) FROM face_instances WHERE face_preview_path = "
                                   "'{}'",
                                   preview.string())) == "1")
          << preview;
    }
  }
}

// The reverse of yielding: with kAbsorb the carried row keeps its id and takes over the path, and
// the row it finds there hands over its tag before it is removed.
TEST_F(CarriedRows, ARowBackAtItsFileTakesWhatTheFilesNewRowWasGiven) {
  const std::int64_t back = add_photo("/lib/gone/a.jpg", "h1", 10);
  const std::int64_t meanwhile = add_photo("/lib/a.jpg", "h1", 10);
  ASSERT_TRUE(add_sorvi_user_tag(db_, meanwhile, "since"));
  ASSERT_EQ(carry_media_row(db_,
                            {.id = back,
                             .from = "/lib/gone/a.jpg",
                             .to = "/lib/a.jpg",
                             .when_taken = WhenTaken::kAbsorb},
                            previews_),
            Carried::kDone);
  EXPECT_EQ(scalar("SELECT id || '=' || file_path FROM media_items"),
            fmt::format("{}=/lib/a.jpg", back));
  EXPECT_EQ(scalar("SELECT group_concat(media_id || '=' || tag_value) FROM tags"),
            fmt::format("{}=since", back));
}

TEST_F(CarriedRows, RowsOfAContentAreFoundByHashOrBySizeWithoutOne) {
  add_photo("/lib/a.jpg", "h1", 10);
  add_photo("/lib/b.jpg", "h2", 20);
  MediaItem video = photo("/lib/v.mp4");
  video.media_type = "video";
  video.file_size = 30;
  add(video);
  // A hash given twice must not return its row twice, and h9, which matches nothing, is simply
  // absent from the result.
  const std::vector<std::string> hashes = {"h1", "h1", "h9"};
  // Size 20 belongs to b.jpg, but that row has a hash, h2, which was not asked for, so it is left
  // out. The video has no hash and is found by its size of 30.
  const std::vector<std::int64_t> sizes = {20, 30};
  const Result<std::vector<RowContent>> rows = rows_with_content(db_, hashes, sizes);
  ASSERT_TRUE(rows) << rows.error().full_text();
  std::vector<std::string> paths;
  for (const RowContent& row : *rows) paths.push_back(row.file_path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/lib/a.jpg", "/lib/v.mp4"}));
  EXPECT_EQ(rows->back().media_type, "video");
}

TEST_F(CarriedRows, EachFilesDeviceIsWrittenWhenItChanges) {
  add_photo("/lib/a.jpg", "h1", 10);
  add_photo("/lib/b.jpg", "h2", 10);
  // The last path has no row in the library. It is ignored without failing the other two.
  const std::vector<FileDevice> first = {{"/lib/a.jpg", 2049}, {"/lib/b.jpg", 2049},
                                         {"/lib/none.jpg", 7}};
  ASSERT_TRUE(record_file_devices(db_, first));
  EXPECT_EQ(scalar("SELECT group_concat(file_device) FROM media_items ORDER BY id"), "2049,2049");
  sql("UPDATE media_items SET file_name = 'sentinel'");
  // Marks every row that gets an update, even one that writes the same value. It is created after
  // the sentinel names are set, as that update would otherwise mark both rows.
  sql("CREATE TRIGGER note AFTER UPDATE ON media_items BEGIN "
      "UPDATE media_items SET file_name = 'written' WHERE id = NEW.id; END");
  // The first device is unchanged, so its row must not be written and keeps "sentinel". The second
  // changes from 2049 to -5, which also shows that a negative number is stored as it is.
  const std::vector<FileDevice> second = {{"/lib/a.jpg", 2049}, {"/lib/b.jpg", -5}};
  ASSERT_TRUE(record_file_devices(db_, second));
  EXPECT_EQ(scalar("SELECT group_concat(file_name || '=' || file_device) FROM media_items "
                   "ORDER BY id"),
            "sentinel=2049,written=-5");
}

}  // namespace
}  // namespace sorvi::db
