// The people overview: grouping unnamed faces (against the plain greedy loop), and the
// tiles built from the catalogue: who gets one, which face stands for it, the order.

#include "core/ai/people_overview.h"

#include <gtest/gtest.h>

#include <random>

#include "base/json_codec.h"
#include "core/ai/face_grouping.h"
#include "core/ai/straightforward_faces.h"
#include "core/db/catalog_fixture.h"
#include "core/db/embedding_blob.h"
#include "core/db/face_store.h"
#include "core/db/people_store.h"
#include "core/db/settings.h"

namespace sorvi::ai {
namespace {

using db::testing::photo;
using Groups = std::vector<std::size_t>;

TEST(FaceGrouping, FirstGroupWithAnAlikeMemberSingleLink) {
  const float t = 0.5f;
  // A, B, C with sim(A, B) < t, sim(A, C) >= t, sim(B, C) >= t: C joins A's group.
  EXPECT_EQ(group_faces(std::vector<std::vector<float>>{{1, 0}, {0, 1}, {0.8f, 0.6f}}, t),
            (Groups{0, 1, 0}));
  // sim(A, B) >= t, sim(B, C) >= t, sim(A, C) < t: one group, linked through B.
  EXPECT_EQ(group_faces(std::vector<std::vector<float>>{{1, 0}, {0.8f, 0.6f}, {0, 1}}, t),
            (Groups{0, 0, 0}));
  // Empty embeddings and lone lengths stay alone, unless 0 is alike enough.
  const std::vector<std::vector<float>> odd{{1, 0}, {}, {1, 0, 0}, {1, 0}, {}};
  EXPECT_EQ(group_faces(odd, t), (Groups{0, 1, 2, 0, 3}));
  EXPECT_EQ(group_faces(odd, 0.0f), (Groups{0, 0, 0, 0, 0}));
}

TEST(FaceGrouping, AgreesWithThePlainLoop) {
  std::mt19937 random(3);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // Faces of a few people (a centre plus noise), some of other lengths, some repeated.
    const std::size_t dimension = 40;
    std::vector<std::vector<float>> centres;
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (int p = 0; p < 8; ++p) {
      std::vector<float> centre(dimension);
      for (float& v : centre) v = normal(random);
      centres.push_back(centre);
    }
    std::vector<std::vector<float>> faces;
    const int count = static_cast<int>(random() % 300);
    for (int k = 0; k < count; ++k) {
      if (random() % 17 == 0) {
        faces.push_back(std::vector<float>(random() % 3));
        continue;
      }
      std::vector<float> face = centres[random() % centres.size()];
      for (float& v : face) v += 0.6f * normal(random);
      float norm = 0;
      for (float v : face) norm += v * v;
      for (float& v : face) v /= std::sqrt(norm);
      faces.push_back(std::move(face));
    }
    for (float t : {0.0f, 0.35f, 0.6f, 0.95f}) {
      EXPECT_EQ(group_faces(faces, t), testing::straightforward_groups(faces, t))
          << "threshold " << t;
    }
  }
}

class PeopleOverview : public db::testing::CatalogTest {
 protected:
  std::int64_t person(const std::string& name) { return *db::insert_person(db_, name); }

  std::int64_t face(std::int64_t media, std::string_view bbox, std::vector<float> embedding,
                    std::optional<std::int64_t> person = std::nullopt, bool preview = true) {
    Result<std::int64_t> id = db::insert_face_instance(
        db_, media, bbox, db::encode_embedding(embedding), person, std::nullopt, std::nullopt);
    EXPECT_TRUE(id) << id.error().full_text();
    if (preview) {
      EXPECT_TRUE(db::set_face_preview_path(db_, *id, fmt::format("/previews/{}.jpg", *id)));
    }
    return *id;
  }

  std::vector<TrombinoscopeRow> build(std::int64_t limit = 4000) {
    Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(db_, limit);
    EXPECT_TRUE(rows) << rows.error().full_text();
    return rows.value_or(std::vector<TrombinoscopeRow>{});
  }
};

TEST_F(PeopleOverview, NamedTilesShowTheCoverFaceOrTheLargestFace) {
  MediaItem first = photo("/photos/1.jpg");
  first.thumbnail_path = "/thumbs/1.jpg";
  first.width = 640;
  first.height = 480;
  const std::int64_t m1 = add(first);
  const std::int64_t m2 = add(photo("/photos/2.jpg"));
  const std::int64_t m3 = add(photo("/photos/3.jpg"));
  const std::int64_t ann = person("ann"), bob = person("Bob"), cy = person("Cy"),
                     dee = person("Dee");
  // Ann: a small face in her cover item beats the larger one elsewhere.
  face(m2, "[0,0,90,90]", {1}, ann);
  const std::int64_t ann_cover_face = face(m1, "[10,20,30,40]", {1}, ann);
  ASSERT_TRUE(db::set_person_cover(db_, ann, m1));
  ASSERT_TRUE(db::set_person_social_category(db_, ann, "family"));
  // Bob: his cover shows him not, so his largest face stands for him.
  face(m1, "[0,0,10,10]", {1}, bob);
  const std::int64_t bob_largest = face(m3, "[0,0,20,20]", {1}, bob);
  ASSERT_TRUE(db::set_person_cover(db_, bob, m2));
  // Cy: only a manual link, no face: no tile. Dee: nothing at all: no tile.
  ASSERT_TRUE(db::add_media_person_link(db_, m3, cy));
  (void)dee;

  const std::vector<TrombinoscopeRow> rows = build();
  ASSERT_EQ(rows.size(), 2u);
  const TrombinoscopeRow& a = rows[0];
  EXPECT_EQ(a.row_kind, "named");
  EXPECT_EQ(a.person_id, ann);
  EXPECT_EQ(a.display_name, "ann");
  EXPECT_EQ(a.face_count, 2);
  EXPECT_EQ(a.representative_face_id, ann_cover_face);
  EXPECT_EQ(a.media_item_id, m1);
  EXPECT_EQ(a.bbox, (std::vector<float>{10, 20, 30, 40}));
  EXPECT_EQ(a.face_preview_path, fmt::format("/previews/{}.jpg", ann_cover_face));
  EXPECT_EQ(
      to_json_text(a),
      fmt::format(R"({{"rowKind":"named","personId":{},"displayName":"ann","faceCount":2,)"
                  R"("representativeFaceId":{},"mediaItemId":{},"filePath":"/photos/1.jpg",)"
                  R"("thumbnailPath":"/thumbs/1.jpg","mediaType":"photo","width":640,"height":480,)"
                  R"("bbox":[10.0,20.0,30.0,40.0],"faceInstanceIds":[],)"
                  R"("facePreviewPath":"/previews/{}.jpg","socialCategory":"family"}})",
                  ann, ann_cover_face, m1, ann_cover_face));
  EXPECT_EQ(rows[1].person_id, bob);
  EXPECT_EQ(rows[1].representative_face_id, bob_largest);
  EXPECT_EQ(rows[1].media_item_id, m3);
  EXPECT_EQ(to_json_text(rows[1]).find("socialCategory"), std::string::npos);
}

TEST_F(PeopleOverview, UnnamedGroupsTheirRepresentativesAndTheOrder) {
  ASSERT_TRUE(db::store_settings(db_, [] {
    db::AppSettings settings = db::default_settings();
    settings.face_match_threshold = 0.5;
    return settings;
  }()));
  const std::int64_t m = add(photo("/photos/1.jpg"));
  // Group X: equal areas; the one with a preview stands for it, though its id is higher.
  const std::int64_t x1 = face(m, "[0,0,10,10]", {1, 0}, std::nullopt, false);
  const std::int64_t x2 = face(m, "[5,5,10,10]", {1, 0});
  // Group Y: the larger box wins whatever the previews.
  const std::int64_t y1 = face(m, "[0,0,10,10]", {0, 1});
  const std::int64_t y2 = face(m, "[0,0,10,10.5]", {0, 1}, std::nullopt, false);
  const std::int64_t y3 = face(m, "not a box", {0, 1});
  // A face whose item is gone, alone in its group: no tile.
  const std::int64_t lone_item = add(photo("/photos/gone.jpg"));
  face(lone_item, "[0,0,1,1]", {-1, 0});
  // An undecodable embedding is left out of every group.
  sql(
      fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES ({}, "
                  "'[0,0,50,50]', x'01')",
                  m));
  // A named person with two items ties with group X's two faces.
  const std::int64_t zed = person("Zed");
  const std::int64_t zed_face = face(m, "[1,1,2,2]", {1}, zed);
  ASSERT_TRUE(db::add_media_person_link(db_, add(photo("/photos/2.jpg")), zed));
  sql(fmt::format(
      "PRAGMA foreign_keys = OFF; DELETE FROM media_items WHERE id = {}; PRAGMA foreign_keys = ON",
      lone_item));

  const std::vector<TrombinoscopeRow> rows = build();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].row_kind, "unnamed_cluster");
  EXPECT_EQ(rows[0].face_count, 3);
  EXPECT_EQ(rows[0].representative_face_id, y2);
  EXPECT_EQ(rows[0].face_instance_ids, (std::vector<std::int64_t>{y1, y2, y3}));
  EXPECT_FALSE(rows[0].person_id);
  EXPECT_FALSE(rows[0].display_name);
  // faceCount 2 both: the lower representative id first.
  ASSERT_LT(x2, zed_face);
  EXPECT_EQ(rows[1].representative_face_id, x2);
  EXPECT_EQ(rows[1].face_instance_ids, (std::vector<std::int64_t>{x1, x2}));
  EXPECT_EQ(rows[2].representative_face_id, zed_face);
  EXPECT_EQ(rows[2].face_count, 2);
  EXPECT_EQ(to_json_text(rows[0]).find("socialCategory"), std::string::npos);
}

TEST_F(PeopleOverview, OnlyTheLowestIdsUpToTheLimitAreGrouped) {
  const std::int64_t m = add(photo("/photos/1.jpg"));
  std::vector<std::int64_t> ids;
  for (int k = 0; k < 25; ++k) ids.push_back(face(m, "[0,0,1,1]", {1, 0}));
  const std::vector<TrombinoscopeRow> rows = build(10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].face_instance_ids, std::vector<std::int64_t>(ids.begin(), ids.begin() + 10));
  EXPECT_EQ(rows[0].representative_face_id, ids[0]);
}

}  // namespace
}  // namespace sorvi::ai
