// Faces whose embeddings are stored in half precision are named and grouped as the same
// faces stored in full precision are, on a library shaped like a real one: look-alikes,
// strangers, people seen from twice to ten times.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "core/ai/face_matching.h"
#include "core/ai/people_overview.h"
#include "core/ai/synthetic_face_library.h"
#include "core/db/catalog_fixture.h"
#include "core/db/face_store.h"
#include "core/db/people_store.h"
#include "core/db/settings.h"
#include "core/db_engine/embedding_blob.h"

namespace sorvi::ai {
namespace {

using db::testing::photo;

// The people screen as a user sees it: each tile's kind, person, faces and the face
// shown for it.
using Tiles = std::set<std::tuple<std::string, std::optional<std::int64_t>,
                                  std::vector<std::int64_t>, std::int64_t>>;

// One catalogue holding the measured library, its embeddings stored by `encode`; the
// first face of each person named.
class StoredLibrary {
 public:
  explicit StoredLibrary(std::string (*encode)(std::span<const float>))
      : db_(*db::open_database(dir_.path() / "sorvi.db")) {
    const testing::SyntheticFaces library = testing::measured_library();
    std::map<int, std::int64_t> named;
    for (std::size_t k = 0; k < library.embeddings.size(); ++k) {
      const std::int64_t media =
          *db::upsert_media_item(db_, photo(fmt::format("/photos/{}.jpg", k)));
      std::optional<std::int64_t> person;
      const int who = library.person[k];
      if (who < 1000 && !named.contains(who)) {
        named[who] = *db::insert_person(db_, fmt::format("person {}", who));
        person = named[who];
      }
      const Result<std::int64_t> face =
          db::insert_face_instance(db_, media, "[0,0,10,10]", encode(library.embeddings[k]),
                                   person, std::nullopt, std::nullopt);
      EXPECT_TRUE(face) << face.error().full_text();
    }
  }

  Tiles tiles() {
    Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(db_, std::nullopt);
    EXPECT_TRUE(rows) << rows.error().full_text();
    Tiles tiles;
    for (TrombinoscopeRow& row : rows.value_or(std::vector<TrombinoscopeRow>{})) {
      std::sort(row.face_instance_ids.begin(), row.face_instance_ids.end());
      tiles.emplace(row.row_kind, row.person_id, row.face_instance_ids,
                    row.representative_face_id);
    }
    return tiles;
  }

  // Each face's person and match confidence after the matcher ran.
  std::map<std::int64_t, std::pair<std::optional<std::int64_t>, std::optional<double>>> match() {
    const Result<std::int64_t> matched =
        match_unassigned_faces(db_, db::AppSettings{}.face_match_threshold, 0.85, 1000000);
    EXPECT_TRUE(matched) << matched.error().full_text();
    EXPECT_GT(matched.value_or(0), 0);
    std::map<std::int64_t, std::pair<std::optional<std::int64_t>, std::optional<double>>> faces;
    auto connection = db_.lock();
    Result<db::Statement> rows =
        connection->prepare("SELECT id, person_id, match_confidence FROM face_instances");
    while (rows && rows->step().value_or(false)) {
      faces[*rows->column_int(0)] = {*rows->column_optional_int(1),
                                     *rows->column_optional_real(2)};
    }
    return faces;
  }

 private:
  db::testing::ScratchDir dir_;
  db::CatalogDb db_;
};

TEST(HalfPrecisionFaces, AreNamedAndGroupedAsFullPrecisionOnesAre) {
  StoredLibrary full(&db::encode_embedding);
  StoredLibrary half(&db::encode_half_embedding);
  EXPECT_EQ(half.tiles(), full.tiles());

  const auto full_faces = full.match();
  const auto half_faces = half.match();
  ASSERT_EQ(half_faces.size(), full_faces.size());
  for (const auto& [id, assigned] : full_faces) {
    SCOPED_TRACE(id);
    const auto& [person, confidence] = half_faces.at(id);
    EXPECT_EQ(person, assigned.first);
    ASSERT_EQ(confidence.has_value(), assigned.second.has_value());
    if (confidence) {
      EXPECT_NEAR(*confidence, *assigned.second, 2e-3);
    }
  }
  EXPECT_EQ(half.tiles(), full.tiles());
}

}  // namespace
}  // namespace sorvi::ai
