// Faces: the face lists, the largest-face picks, assignment, embeddings pages and the
// deletion of faces with their preview files and face counts.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_previews.h"
#include "core/db/face_conditions.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/media_queries.h"
#include "core/db/people_figures.h"
#include "core/db/people_store.h"

namespace sorvi::db {
namespace {

using testing::photo;
using Ids = std::vector<std::int64_t>;

class Faces : public testing::CatalogTest {
 protected:
  std::int64_t face(std::int64_t media, std::string_view bbox = "[0,0,10,10]",
                    std::optional<std::int64_t> person = std::nullopt,
                    std::optional<std::string> preview = std::nullopt) {
    Result<std::int64_t> id =
        insert_face_instance(db_, media, bbox, "\x01\x02\x03\x04", person, std::nullopt, std::nullopt);
    EXPECT_TRUE(id) << id.error().full_text();
    if (preview) {
      EXPECT_TRUE(set_face_preview_path(db_, *id, *preview));
    }
    return *id;
  }

  // Many faces of one media item at once, for the lists that outgrow one statement.
  void many_faces(std::int64_t media, int count, std::optional<std::int64_t> person) {
    sql(fmt::format("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < {}) "
                    "INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id) "
                    "SELECT {}, '[]', x'00000000', {} FROM n",
                    count, media, person ? std::to_string(*person) : "NULL"));
  }

  template <class T>
  static Ids ids_of(const Result<std::vector<T>>& rows) {
    EXPECT_TRUE(rows) << rows.error().full_text();
    Ids ids;
    if (rows) {
      for (const T& row : *rows) ids.push_back(row.id);
    }
    return ids;
  }
};

TEST_F(Faces, RecordsCarryTheirPersonAndAParsedBox) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t ann = *insert_person(db_, "Ann");
  Result<std::int64_t> with_all =
      insert_face_instance(db_, m, " [10, 20.5, 30, 40]\n", "\x01", ann, 0.75, 2.5);
  ASSERT_TRUE(with_all);
  ASSERT_TRUE(set_face_preview_path(db_, *with_all, "/p/1.jpg"));
  struct Box {
    const char* text;
    std::vector<float> parsed;
  };
  const Box boxes[] = {
      {"[1,2]", {1, 2}},
      {"", {}},
      {"null", {}},
      {R"({"x":1})", {}},
      {"[1,2,3,4] x", {}},
      {R"([1,"2",3,4])", {}},
  };
  for (const Box& box : boxes) face(m, box.text);

  Result<std::vector<FaceRecord>> faces = list_faces_for_media(db_, m);
  ASSERT_TRUE(faces) << faces.error().full_text();
  ASSERT_EQ(faces->size(), 7u);
  const FaceRecord& first = faces->front();
  EXPECT_EQ(first.bbox, (std::vector<float>{10, 20.5, 30, 40}));
  EXPECT_EQ(first.person_id, ann);
  EXPECT_EQ(first.person_name, "Ann");
  EXPECT_EQ(first.match_confidence, 0.75);
  EXPECT_EQ(first.face_preview_path, "/p/1.jpg");
  EXPECT_EQ(first.source_frame_secs, 2.5);
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    const FaceRecord& f = (*faces)[i + 1];
    EXPECT_EQ(f.bbox, boxes[i].parsed) << boxes[i].text;
    EXPECT_FALSE(f.person_id || f.person_name || f.match_confidence || f.face_preview_path ||
                 f.source_frame_secs);
  }
}

TEST_F(Faces, ListsByPersonAndByIds) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t ann = *insert_person(db_, "Ann");
  const std::int64_t a = face(m, "[]", ann), b = face(m, "[]", ann), c = face(m);
  EXPECT_EQ(ids_of(list_faces_for_person(db_, ann, 0)), Ids{a});
  EXPECT_EQ(ids_of(list_faces_for_person(db_, ann, -3)), Ids{a});
  EXPECT_EQ(ids_of(list_faces_for_person(db_, ann, 10)), (Ids{a, b}));
  EXPECT_EQ(ids_of(list_faces_by_ids(db_, {c, a, c, 404})), (Ids{a, c}));
  EXPECT_EQ(ids_of(list_faces_by_ids(db_, {})), Ids{});

  many_faces(m, 50001, ann);
  EXPECT_EQ(list_faces_for_person(db_, ann, 100000)->size(), 50000u);
  Ids many;
  for (std::int64_t id = 1; id <= 40000; ++id) many.push_back(id);
  EXPECT_EQ(list_faces_by_ids(db_, many)->size(), 40000u);
}

TEST_F(Faces, LargestFacePicks) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg"));
  const std::int64_t ann = *insert_person(db_, "Ann"), bo = *insert_person(db_, "Bo"),
                     cy = *insert_person(db_, "Cy");
  sql(fmt::format(R"(INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id)
      VALUES (9, {0}, '[0,0,10,10]', x'', {2}), (4, {0}, '[5,5,20,5]', x'', {2}),
             (12, {1}, '[0,0,10,15]', x'', {2}), (20, {1}, '[0,0,-10,15]', x'', {3}),
             (21, {1}, '[0,0,0.001,0.001]', x'', {3}), (30, {1}, 'not json', x'', {4});)",
                  m1, m2, ann, bo, cy));
  // Equal areas in one item: the lower id, whatever order the rows come in.
  EXPECT_EQ((*list_person_faces_in_media(db_, ann, m1))->id, 4);
  EXPECT_FALSE((*list_person_faces_in_media(db_, ann, m1))->media_item_id);
  // Over all media: 150 beats 100.
  const LargestFace largest = **list_faces_of_person(db_, ann);
  EXPECT_EQ(largest.id, 12);
  EXPECT_EQ(largest.media_item_id, m2);
  EXPECT_EQ(largest.bbox_json, "[0,0,10,15]");
  // A negative width counts as no area and loses to any face larger than 1e-6.
  EXPECT_EQ((*list_faces_of_person(db_, bo))->id, 21);
  EXPECT_EQ((*list_faces_of_person(db_, cy))->id, 30);
  EXPECT_FALSE(*list_faces_of_person(db_, 404));
  EXPECT_FALSE(*list_person_faces_in_media(db_, cy, m1));

  // Every person's pick in one pass is the pick of their own; a face outside its
  // picture is no one's.
  sql("UPDATE face_instances SET outside_picture = 1 WHERE id = 12");
  Result<std::map<std::int64_t, LargestFace>> each = largest_face_of_each_person(db_);
  ASSERT_TRUE(each) << each.error().full_text();
  ASSERT_EQ(each->size(), 3u);
  for (const auto& [person, face] : *each) {
    SCOPED_TRACE(person);
    const LargestFace own = **list_faces_of_person(db_, person);
    EXPECT_EQ(face.id, own.id);
    EXPECT_EQ(face.media_item_id, own.media_item_id);
    EXPECT_EQ(face.bbox_json, own.bbox_json);
    EXPECT_EQ(face.face_preview_path, own.face_preview_path);
  }
  EXPECT_EQ(each->at(ann).id, 4);
}

TEST_F(Faces, AssignmentAndTheMatchersPages) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t ann = *insert_person(db_, "Ann");
  const std::int64_t a = face(m), b = face(m), c = face(m);
  ASSERT_TRUE(set_face_person(db_, b, ann, 0.8));
  ASSERT_TRUE(set_face_person(db_, 404, ann, std::nullopt));
  Status refused = set_face_person(db_, a, 404, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(ids_of(list_unassigned_faces(db_, -1, 0.85)), (Ids{a, c}));
  EXPECT_EQ(ids_of(list_unassigned_faces(db_, 1, 0.85)), Ids{a});

  using Pairs = std::vector<std::pair<std::int64_t, std::string>>;
  // A suggestion is no reference; the face the user confirms is.
  EXPECT_EQ(*list_confirmed_face_embeddings(db_), Pairs{});
  ASSERT_TRUE(set_face_person(db_, b, ann, std::nullopt));
  EXPECT_EQ(*list_confirmed_face_embeddings(db_), (Pairs{{ann, "\x01\x02\x03\x04"}}));
  EXPECT_EQ(*list_unassigned_face_embeddings(db_, 0, 1, 0.85), (Pairs{{a, "\x01\x02\x03\x04"}}));
  EXPECT_EQ(*list_unassigned_face_embeddings(db_, a, 2000, 0.85), (Pairs{{c, "\x01\x02\x03\x04"}}));

  ASSERT_TRUE(set_face_person(db_, b, std::nullopt, std::nullopt));  // cleared: unassigned again
  EXPECT_EQ(ids_of(list_unassigned_faces(db_, -1, 0.85)), (Ids{a, b, c}));

  sql(fmt::format("UPDATE face_instances SET embedding = 'text' WHERE id = {}", c));
  Result<Pairs> broken = list_unassigned_face_embeddings(db_, 0, 10, 0.85);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().plain_text(), "Invalid column type Text at index: 1, name: embedding");
}

TEST_F(Faces, DeletingFacesRemovesPreviewsAndRecountsEachItemOnce) {
  const std::filesystem::path previews = dir_.path() / "thumbs" / "face_previews";
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg")),
                     m3 = add(photo("/3.jpg"));
  for (int i = 1; i <= 3; ++i) testing::write_file(previews / fmt::format("{}.jpg", i), "x");
  const std::int64_t a = face(m1, "[]", std::nullopt, (previews / "1.jpg").string());
  const std::int64_t b = face(m2, "[]", std::nullopt, (previews / "2.jpg").string());
  face(m2, "[]", std::nullopt, (previews / "3.jpg").string());
  const std::int64_t c = face(m3, "[]", std::nullopt, (previews / "missing.jpg").string());
  sql("UPDATE media_items SET face_count = 9");

  ASSERT_TRUE(delete_face_instances(db_, {}, previews));
  ASSERT_TRUE(delete_face_instances(db_, {404}, previews));
  EXPECT_EQ(scalar("SELECT group_concat(face_count) FROM media_items"), "9,9,9");

  ASSERT_TRUE(delete_face_instances(db_, {c, a, b, a}, previews));
  EXPECT_EQ(scalar("SELECT group_concat(face_count) FROM (SELECT face_count FROM media_items "
                   "ORDER BY id)"),
            "0,1,0");
  EXPECT_FALSE(std::filesystem::exists(previews / "1.jpg"));
  EXPECT_FALSE(std::filesystem::exists(previews / "2.jpg"));
  EXPECT_TRUE(std::filesystem::exists(previews / "3.jpg"));
  EXPECT_EQ(*count_faces_of_media(db_, m2), 1);
}

TEST_F(Faces, ListsOfFortyThousandIdsAreDeletedAllOrNothing) {
  const std::int64_t m = add(photo("/1.jpg"));
  many_faces(m, 40001, std::nullopt);
  Ids ids;
  for (std::int64_t id = 1; id <= 40000; ++id) ids.push_back(id);
  sql("CREATE TRIGGER keep BEFORE DELETE ON face_instances WHEN OLD.id = 39000 "
      "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  const std::filesystem::path previews = face_preview_dir(dir_.path() / "thumbs");
  Status refused = delete_face_instances(db_, ids, previews);
  ASSERT_FALSE(refused);
  EXPECT_EQ(*count_faces_of_media(db_, m), 40001);
  sql("DROP TRIGGER keep");
  ASSERT_TRUE(delete_face_instances(db_, ids, previews));
  EXPECT_EQ(scalar("SELECT face_count FROM media_items"), "1");
}

TEST_F(Faces, PreviewFilesOfOneMediaItem) {
  const std::filesystem::path previews = dir_.path() / "face_previews";
  const std::int64_t m = add(photo("/1.jpg")), other = add(photo("/2.jpg"));
  testing::write_file(previews / "a.jpg", "x");
  testing::write_file(previews / "other.jpg", "x");
  std::filesystem::create_directories(previews / "folder.jpg");
  face(m, "[]", std::nullopt, (previews / "a.jpg").string());
  face(m, "[]", std::nullopt, (previews / "gone.jpg").string());
  face(m, "[]", std::nullopt, (previews / "folder.jpg").string());
  face(other, "[]", std::nullopt, (previews / "other.jpg").string());

  ASSERT_TRUE(delete_face_preview_files(db_, m, previews));
  EXPECT_FALSE(std::filesystem::exists(previews / "a.jpg"));
  EXPECT_TRUE(std::filesystem::is_directory(previews / "folder.jpg"));
  EXPECT_EQ(*count_faces_of_media(db_, m), 3);  // the rows stay

  testing::write_file(previews / "b.jpg", "x");
  face(m, "[]", std::nullopt, (previews / "b.jpg").string());
  ASSERT_TRUE(delete_faces_of_media(db_, m, previews));
  EXPECT_EQ(*count_faces_of_media(db_, m), 0);
  EXPECT_FALSE(std::filesystem::exists(previews / "b.jpg"));
  EXPECT_TRUE(std::filesystem::exists(previews / "other.jpg"));
}

// Regression: deleting faces, or the faces of a media item, or media rows removed any
// file whose path a face row held; only the purge kept to the face-preview folder.
TEST_F(Faces, PreviewFilesAreOnlyDeletedInsideTheirFolder) {
  const std::filesystem::path previews = face_preview_dir(dir_.path() / "thumbs");
  const std::filesystem::path outside = dir_.path() / "precious.jpg";
  const std::string escaping = (previews / ".." / ".." / "escaping.jpg").string();
  struct Case {
    const char* name;
    std::function<Status(std::int64_t media, std::int64_t face)> remove;
  };
  const Case cases[] = {
      {"face instances", [&](std::int64_t, std::int64_t f) {
         return delete_face_instances(db_, {f, f + 1, f + 2}, previews);
       }},
      {"faces of a media item",
       [&](std::int64_t m, std::int64_t) { return delete_faces_of_media(db_, m, previews); }},
      {"media rows", [&](std::int64_t m, std::int64_t) -> Status {
         const std::string path =
             scalar(fmt::format("SELECT file_path FROM media_items WHERE id = {}", m));
         Result<std::int64_t> removed = delete_media_by_path(db_, {path}, previews);
         if (!removed) return fail(std::move(removed.error()));
         return {};
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t m = add(photo(fmt::format("/{}.jpg", ++n)));
    testing::write_file(previews / "inside.jpg", "x");
    testing::write_file(outside, "x");
    testing::write_file(dir_.path() / "escaping.jpg", "x");
    const std::int64_t f = face(m, "[]", std::nullopt, (previews / "inside.jpg").string());
    face(m, "[]", std::nullopt, outside.string());
    face(m, "[]", std::nullopt, escaping);
    ASSERT_TRUE(c.remove(m, f));
    EXPECT_EQ(*count_faces_of_media(db_, m), 0);
    EXPECT_FALSE(std::filesystem::exists(previews / "inside.jpg"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "escaping.jpg"));
  }
}

// A face as the worker gives it: its box, a look (a unit embedding) and its score.
NewFace found_face(std::string bbox_json, std::vector<float> look, double score = 0.99) {
  return {std::move(bbox_json), encode_embedding(look), score};
}

class StoredFaces : public Faces {
 protected:
  // A 640 x 480 photo as a scan leaves it.
  std::int64_t add_photo(std::string_view name) {
    MediaItem item = photo(fmt::format("/{}", name));
    item.width = 640;
    item.height = 480;
    item.phash = "1111";
    return add(item);
  }

  Ids store(std::int64_t media, const std::vector<NewFace>& faces) {
    Result<Ids> ids = store_faces_of_media(
        db_, media, faces, false, std::nullopt, previews_,
        [](const Ids& ids) { return std::vector<std::optional<std::string>>(ids.size()); });
    EXPECT_TRUE(ids) << ids.error().full_text();
    return ids.value_or(Ids{});
  }

  // What a scan writes for the photo edited outside Sorvi.
  void edited(std::int64_t media, int width, int height) {
    sql(fmt::format("UPDATE media_items SET width = {}, height = {}, phash = '2222' WHERE id = {}",
                    width, height, media));
  }

  std::string face_count(std::int64_t media) {
    return scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", media));
  }

  const std::filesystem::path previews_ = face_preview_dir(dir_.path() / "thumbs");
  const std::vector<float> ann_{1, 0, 0};
  const std::vector<float> bo_{0, 1, 0};
  const std::vector<float> stranger_{0, 0, 1};
};

// Regression: a photo of two people cropped to one still listed the other, drew his box
// outside the picture and counted the photo for him; when its faces were found again,
// the names went with the old faces, so a person could lose their only named face.
TEST_F(StoredFaces, AnEditedPhotosNamesFollowItsFacesAndAFaceCroppedAwayIsNotShown) {
  const std::int64_t m = add_photo("two.jpg");
  const Ids first = store(m, {found_face("[100.0,100.0,50.0,50.0]", ann_),
                              found_face("[400.0,100.0,50.0,50.0]", bo_),
                              found_face("[250.0,300.0,50.0,50.0]", stranger_)});
  ASSERT_EQ(first.size(), 3u);
  const std::int64_t ann = *insert_person(db_, "Ann"), bo = *insert_person(db_, "Bo");
  ASSERT_TRUE(set_face_person(db_, first[0], ann, std::nullopt));
  ASSERT_TRUE(set_face_person(db_, first[1], bo, std::nullopt));
  EXPECT_EQ(face_count(m), "3");
  EXPECT_EQ(*photos_whose_picture_changed(db_, {m}), Ids{});

  // Cropped to Bo, who is now at (50, 80). Until the faces are found again their boxes
  // are judged against the new size: Bo's and the stranger's lie outside it, and the
  // photo no longer shows or counts them.
  edited(m, 240, 300);
  EXPECT_EQ(ids_of(list_faces_for_media(db_, m)), Ids{first[0]});
  EXPECT_EQ(face_count(m), "1");
  EXPECT_EQ(ids_of(list_faces_for_person(db_, bo, 100)), Ids{});
  EXPECT_EQ(*photos_whose_picture_changed(db_, {m, 404}), Ids{m});

  const Ids again = store(m, {found_face("[50.0,80.0,50.0,50.0]", bo_)});
  EXPECT_EQ(again, Ids{first[1]});  // Bo found again, his name kept
  const Result<std::vector<FaceRecord>> shown = list_faces_for_media(db_, m);
  ASSERT_EQ(shown->size(), 1u);
  EXPECT_EQ(shown->front().person_id, bo);
  EXPECT_EQ(shown->front().bbox, (std::vector<float>{50, 80, 50, 50}));
  EXPECT_EQ(face_count(m), "1");
  // Ann's name stays with her face, not found again: hidden with the box it had in the
  // picture it was found in, shown nowhere and counted nowhere, yet still what her later
  // photos are matched against.
  EXPECT_EQ(scalar(fmt::format("SELECT bbox_json || ' ' || outside_picture FROM face_instances "
                               "WHERE id = {}",
                               first[0])),
            "[100.0,100.0,50.0,50.0] 2");
  EXPECT_EQ(ids_of(list_faces_for_person(db_, ann, 100)), Ids{});
  const Result<std::vector<PersonSummary>> people = list_people_with_counts(db_);
  ASSERT_EQ(people->size(), 2u);
  EXPECT_EQ((*people)[0].face_count, 0);  // Ann
  EXPECT_EQ((*people)[1].face_count, 1);  // Bo
  EXPECT_EQ(list_confirmed_face_embeddings(db_)->size(), 2u);
  // The stranger, whom nobody named, is gone.
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM face_instances WHERE id = {}", first[2])), "0");
  // Found again once: the photo is not looked at again.
  EXPECT_EQ(*photos_whose_picture_changed(db_, {m}), Ids{});
  // Hidden whatever its box says, also when the picture's size changes again.
  edited(m, 640, 480);
  EXPECT_EQ(
      scalar(fmt::format("SELECT outside_picture FROM face_instances WHERE id = {}", first[0])),
      "2");
  EXPECT_EQ(face_count(m), "1");
}

// Photos whose picture changed since their faces were looked for, found or not; a file
// of an earlier build knew this only of photos with faces, through their faces.
TEST_F(StoredFaces, APhotosPictureChangedSinceItsFacesWereLookedForFoundOrNot) {
  const std::int64_t with_faces = add_photo("faces.jpg");
  const std::int64_t without = add_photo("none.jpg");
  const std::int64_t never = add_photo("never.jpg");
  const std::int64_t edited_before = add_photo("edited.jpg");
  store(with_faces, {found_face("[100.0,100.0,50.0,50.0]", ann_)});
  store(without, {});
  store(edited_before, {found_face("[100.0,100.0,50.0,50.0]", bo_)});
  edited(edited_before, 640, 480);
  const Ids all{with_faces, without, never, edited_before};
  EXPECT_EQ(*photos_whose_picture_changed(db_, all), Ids{edited_before});
  edited(without, 480, 640);
  EXPECT_EQ(*photos_whose_picture_changed(db_, all), (Ids{without, edited_before}));

  sql("UPDATE media_items SET phash = '1111', width = 640, height = 480 WHERE id = " +
      std::to_string(without));
  sql("ALTER TABLE media_items DROP COLUMN faces_picture_key");
  ASSERT_TRUE(record_pictures_looked_at_for_faces(*db_.lock()));
  ASSERT_TRUE(record_pictures_looked_at_for_faces(*db_.lock()));  // safe to repeat
  EXPECT_EQ(*photos_whose_picture_changed(db_, all), Ids{edited_before});
  edited(without, 480, 640);
  EXPECT_EQ(*photos_whose_picture_changed(db_, all), (Ids{without, edited_before}));
}

TEST_F(StoredFaces, ANewScoreOfTheSamePictureAndAStrangerWhereANamedFaceStood) {
  const std::int64_t m = add_photo("one.jpg");
  const Ids first = store(m, {found_face("[100.0,100.0,50.0,50.0]", ann_)});
  const std::int64_t ann = *insert_person(db_, "Ann");
  ASSERT_TRUE(set_face_person(db_, first[0], ann, std::nullopt));

  // Touched up, same size: someone else's face where Ann's was is no Ann, and her name
  // is not drawn there: her face is kept, hidden.
  edited(m, 640, 480);
  const Ids again = store(m, {found_face("[100.0,100.0,50.0,50.0]", stranger_)});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0], first[0]);
  EXPECT_EQ(ids_of(list_faces_for_person(db_, ann, 100)), Ids{});
  EXPECT_EQ(ids_of(list_faces_for_media(db_, m)), Ids{again[0]});
  EXPECT_EQ(list_confirmed_face_embeddings(db_)->size(), 1u);
  EXPECT_EQ(face_count(m), "1");
}

// Regression: paintings, pets and blurred strangers that the detector was unsure of
// formed their own people and were matched to named ones.
TEST_F(StoredFaces, FacesTheDetectorIsUnsureOfAreShownButNeitherGroupedNorMatched) {
  const std::int64_t m = add_photo("wall.jpg");
  const Ids ids = store(m, {found_face("[100.0,100.0,50.0,50.0]", ann_, 0.95),
                            found_face("[300.0,100.0,50.0,50.0]", bo_, 0.62),
                            found_face("[500.0,100.0,50.0,50.0]", stranger_, 0.85)});
  sql(fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES "
                  "({}, '[10,10,20,20]', x'0000803F')",
                  m));  // found before scores were kept: sure
  const std::int64_t old_face = std::stoll(scalar("SELECT MAX(id) FROM face_instances"));
  EXPECT_EQ(ids_of(list_faces_for_media(db_, m)), (Ids{ids[0], ids[1], ids[2], old_face}));
  EXPECT_EQ(ids_of(list_unassigned_faces(db_, -1, 0.85)), (Ids{ids[0], ids[2], old_face}));
  EXPECT_EQ(ids_of(list_unassigned_faces(db_, -1, 0.6)), (Ids{ids[0], ids[1], ids[2], old_face}));
  const auto page = list_unassigned_face_embeddings(db_, 0, 100, 0.9);
  ASSERT_TRUE(page) << page.error().full_text();
  Ids candidates;
  for (const auto& [id, blob] : *page) candidates.push_back(id);
  EXPECT_EQ(candidates, (Ids{ids[0], old_face}));
  const Result<PeopleFigures> figures = people_figures(db_, {});
  ASSERT_TRUE(figures) << figures.error().full_text();
  EXPECT_EQ(figures->face_count, 4);
  EXPECT_EQ(figures->unnamed_face_count, 3);  // the unsure face waits for no one
}

// Regression: preview paths were stored whole, so a data folder copied or restored
// elsewhere showed no face pictures.
TEST_F(StoredFaces, PreviewPathsAreKeptRelativeToTheDataFolder) {
  EXPECT_EQ(stored_face_preview_path("17.jpg"), "thumbs/face_previews/17.jpg");
  const struct {
    const char* stored;
    std::optional<std::filesystem::path> file;
  } cases[] = {
      {"thumbs/face_previews/17.jpg", previews_ / "17.jpg"},
      {"thumbs/./face_previews/17.jpg", previews_ / "17.jpg"},
      {"/old/data/thumbs/face_previews/17.jpg", "/old/data/thumbs/face_previews/17.jpg"},
      {"thumbs/face_previews/../17.jpg", std::nullopt},
      {"thumbs/face_previews/a/17.jpg", std::nullopt},
      {"thumbs/face_previews", std::nullopt},
      {"elsewhere/17.jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(face_preview_file(c.stored, previews_), c.file);
  }

  // A face found again whose preview was recorded whole keeps its one file, now
  // recorded relative.
  const std::int64_t m = add_photo("one.jpg");
  const Ids first = store(m, {found_face("[100.0,100.0,50.0,50.0]", ann_)});
  testing::write_file(previews_ / fmt::format("{}.jpg", first[0]), "x");
  ASSERT_TRUE(set_face_preview_path(db_, first[0],
                                    (previews_ / fmt::format("{}.jpg", first[0])).string()));
  const std::string relative = stored_face_preview_path(fmt::format("{}.jpg", first[0]));
  Result<Ids> again = store_faces_of_media(
      db_, m, {found_face("[100.0,100.0,50.0,50.0]", ann_)}, false, std::nullopt, previews_,
      [&](const Ids& ids) { return std::vector<std::optional<std::string>>(ids.size(), relative); });
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(*again, first);
  EXPECT_TRUE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", first[0])));
  EXPECT_EQ(list_faces_for_media(db_, m)->front().face_preview_path, relative);

  // Deleting the face removes the file its relative path names.
  ASSERT_TRUE(delete_face_instances(db_, first, previews_));
  EXPECT_FALSE(std::filesystem::exists(previews_ / fmt::format("{}.jpg", first[0])));
}

}  // namespace
}  // namespace sorvi::db
