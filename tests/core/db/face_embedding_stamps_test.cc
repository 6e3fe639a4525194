#include "core/db/face_embedding_stamps.h"

#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_queries.h"

namespace sorvi::db {
namespace {

class FaceEmbeddingStamps : public testing::CatalogTest {
 protected:
  void SetUp() override { media_ = add(testing::photo("/p/a.jpg")); }

  void insert(std::int64_t id, std::string_view embedding, std::string_view stamp = "NULL") {
    sql(fmt::format("INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, "
                    "embedding_stamp) VALUES ({}, {}, '[0,0,10,10]', {}, {})",
                    id, media_, embedding, stamp));
  }

  void write_embedding(std::string_view bytes) {
    sql(fmt::format("UPDATE face_instances SET embedding = {} WHERE id = 1", bytes));
  }

  std::string stamp(std::int64_t id) {
    return scalar(fmt::format("SELECT embedding_stamp FROM face_instances WHERE id = {}", id));
  }

  std::int64_t media_ = 0;
};

// A half-float blob behind its tag, a float blob, and bytes that are neither.
constexpr std::string_view kHalves = "x'68003c0040'";
constexpr std::string_view kOtherHalves = "x'6800400042'";
constexpr std::string_view kFloats = "x'0000803f'";
constexpr std::string_view kNoVector = "x'01'";

// Each write of face 1 in turn, and what its stamp is after it.
TEST_F(FaceEmbeddingStamps, EveryChangeOfAnEmbeddingDrawsANewStampAndBytesWithoutAVectorGetZero) {
  enum class Then { fresh, kept, zero, given };
  const struct Step {
    const char* name;
    std::function<void()> write;
    Then then;
  } steps[] = {
      {"stored", [&] { insert(1, kHalves); }, Then::fresh},
      {"the same bytes written again", [&] { write_embedding(kHalves); }, Then::kept},
      {"another column written",
       [&] { sql("UPDATE face_instances SET bbox_json = '[1,1,9,9]' WHERE id = 1"); }, Then::kept},
      {"found again with other bytes", [&] { write_embedding(kOtherHalves); }, Then::fresh},
      {"bytes without a vector", [&] { write_embedding(kNoVector); }, Then::zero},
      {"text", [&] { write_embedding("'text'"); }, Then::zero},
      {"floats", [&] { write_embedding(kFloats); }, Then::fresh},
      {"deleted and stored again under its id",
       [&] {
         sql("DELETE FROM face_instances WHERE id = 1");
         insert(1, kFloats);
       },
       Then::fresh},
      {"restored with the stamp it was set aside with",
       [&] {
         sql("DELETE FROM face_instances WHERE id = 1");
         insert(1, kFloats, "12345");
       },
       Then::given},
      {"restored with a stamp that does not fit its bytes",
       [&] {
         sql("DELETE FROM face_instances WHERE id = 1");
         insert(1, kNoVector, "12345");
       },
       Then::zero},
      {"restored with a stamp of no vector over a vector",
       [&] {
         sql("DELETE FROM face_instances WHERE id = 1");
         insert(1, kHalves, "0");
       },
       Then::fresh},
  };
  std::string before = "none";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.write();
    const std::string now = stamp(1);
    switch (step.then) {
      case Then::fresh:
        EXPECT_NE(now, before);
        EXPECT_NE(now, "NULL");
        EXPECT_NE(std::stoll(now) % 2, 0) << now;
        break;
      case Then::kept: EXPECT_EQ(now, before); break;
      case Then::zero: EXPECT_EQ(now, "0"); break;
      case Then::given: EXPECT_EQ(now, "12345"); break;
    }
    before = now;
  }
}

// A catalogue of a build without stamps: on the next open its faces keep none, but for
// those whose bytes hold no vector, and the overview's faces come from the index alone.
TEST_F(FaceEmbeddingStamps, AnEarlierBuildsFacesAreMarkedOnceAndTheTilesReadOnlyTheIndex) {
  sql("DROP TRIGGER face_embedding_stamped");
  sql("DROP TRIGGER face_embedding_restamped");
  sql(fmt::format("DROP INDEX {}", kFaceTilesIndex));
  sql("ALTER TABLE face_instances DROP COLUMN embedding_stamp");
  for (const auto& [id, bytes] : {std::pair{1, kHalves}, {2, kNoVector}, {3, kFloats}}) {
    sql(fmt::format("INSERT INTO face_instances (id, media_item_id, bbox_json, embedding) VALUES "
                    "({}, {}, '[0,0,10,10]', {})",
                    id, media_, bytes));
  }
  sql(fmt::format("INSERT INTO face_instances (id, media_item_id, bbox_json, embedding) VALUES "
                  "(4, {}, '[0,0,10,10]', 'text')",
                  media_));
  ASSERT_TRUE(open_database(dir_.path() / "sorvi.db"));
  EXPECT_EQ(scalar("SELECT group_concat(id || '=' || ifnull(embedding_stamp, 'none')) FROM "
                   "(SELECT * FROM face_instances ORDER BY id)"),
            "1=none,2=0,3=none,4=0");

  auto connection = db_.lock();
  Result<Statement> plan =
      connection->prepare(fmt::format("EXPLAIN QUERY PLAN {}", people_faces_sql()));
  ASSERT_TRUE(plan) << plan.error().full_text();
  ASSERT_TRUE(*plan->step());
  EXPECT_EQ(*plan->column_text(3),
            fmt::format("SCAN face_instances USING COVERING INDEX {}", kFaceTilesIndex));
}

}  // namespace
}  // namespace sorvi::db
