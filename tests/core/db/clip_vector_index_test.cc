#include "core/db/clip_vector_index.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/clip_embeddings.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::photo;

class ClipVectorIndexTest : public testing::CatalogTest {
 protected:
  std::int64_t add_with_vector(const std::string& path, const std::vector<float>& vector) {
    const std::int64_t id = add(photo(path));
    EXPECT_TRUE(set_clip_embedding(db_, id, vector));
    return id;
  }

  Ids rank(const std::vector<float>& query, std::size_t limit) {
    Result<Ids> ids = index_.rank(readers_, query, limit);
    EXPECT_TRUE(ids) << ids.error().full_text();
    return ids.value_or(Ids{});
  }

  // The catalogue's own ranking, which reads every stored vector.
  Ids scanned(const std::vector<float>& query, std::size_t limit) {
    Result<Ids> ids = rank_media_by_clip_embedding(db_, query, limit);
    EXPECT_TRUE(ids) << ids.error().full_text();
    return ids.value_or(Ids{});
  }

  CatalogReaders readers_{dir_.path() / "sorvi.db", 2};
  ClipVectorIndex index_;
};

// The in-memory ranking against the catalogue's own scan, over enough vectors of the
// model's size to share the scoring between threads and leave the last block part
// empty: ties, zero vectors, vectors of other lengths, and limits below, at and above
// the number of matches.
TEST_F(ClipVectorIndexTest, RanksAsTheCatalogueScanDoes) {
  constexpr std::size_t kDimension = 768;
  std::mt19937 random(20260609);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::vector<float>> stored;
  for (int i = 0; i < 13001; ++i) {
    std::vector<float> vector(kDimension);
    if (i % 97 == 5) {
      vector = stored[static_cast<std::size_t>(i) / 2];  // an exact tie with an earlier row
    } else if (i % 89 != 0) {
      for (float& v : vector) v = value(random);  // else all zero
    }
    stored.push_back(vector);
  }
  ASSERT_TRUE(db_.lock()->exec("BEGIN"));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    add_with_vector("/p" + std::to_string(i) + ".jpg", stored[i]);
    if (i % 250 == 0) add_with_vector("/other" + std::to_string(i) + ".jpg", {1, 2, 3});
    if (i % 70 == 0) add(photo("/none" + std::to_string(i) + ".jpg"));
  }
  ASSERT_TRUE(db_.lock()->exec("COMMIT"));

  for (int round = 0; round < 2; ++round) {
    std::vector<float> query(kDimension);
    for (float& v : query) v = value(random);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{80}, std::size_t{1000},
                                    stored.size(), stored.size() + 10}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " limit " << limit);
      EXPECT_EQ(rank(query, limit), scanned(query, limit));
    }
  }
  EXPECT_EQ(rank({1, 1, 1}, 3).size(), 3u);  // the other dimension's vectors
  EXPECT_EQ(rank({1, 1, 1}, 100).size(), 53u);
  EXPECT_EQ(rank(std::vector<float>(kDimension, 1.0f), 0), Ids{});
  EXPECT_EQ(rank({}, 10), Ids{});
  EXPECT_EQ(rank({1, 2, 3, 4, 5}, 10), Ids{});  // no vector of that length: empty, no error
}

TEST_F(ClipVectorIndexTest, EqualScoresInIdOrderAndNotANumberLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::int64_t a = add_with_vector("/a.jpg", {0.6f, 0.8f});
  const std::int64_t broken = add_with_vector("/broken.jpg", {nan, 1.0f});
  const std::int64_t b = add_with_vector("/b.jpg", {0.6f, 0.8f});
  const std::int64_t low = add_with_vector("/low.jpg", {-1.0f, 0.0f});
  const std::int64_t c = add_with_vector("/c.jpg", {0.6f, 0.8f});
  EXPECT_EQ(rank({0.6f, 0.8f}, 10), (Ids{a, b, c, low, broken}));
  EXPECT_EQ(rank({0.6f, 0.8f}, 2), (Ids{a, b}));
}

// Whatever changes the stored vectors shows in the next ranking: writes through the
// writer's connection, rows deleted, and writes committed by another connection (the jobs
// open catalogues of their own).
TEST_F(ClipVectorIndexTest, SeesEveryChangeOfTheStoredVectors) {
  const std::int64_t a = add_with_vector("/a.jpg", {1, 0});
  const std::int64_t b = add_with_vector("/b.jpg", {0, 1});
  EXPECT_EQ(rank({1, 0}, 10), (Ids{a, b}));

  ASSERT_TRUE(set_clip_embedding(db_, b, std::vector<float>{2, 0}));
  EXPECT_EQ(rank({1, 0}, 10), (Ids{b, a}));

  const std::int64_t c = add_with_vector("/c.jpg", {3, 0});
  EXPECT_EQ(rank({1, 0}, 10), (Ids{c, b, a}));

  Result<std::int64_t> removed = delete_media_by_path(db_, {"/c.jpg"}, "/nonexistent/face_previews");
  ASSERT_TRUE(removed && *removed == 1);
  EXPECT_EQ(rank({1, 0}, 10), (Ids{b, a}));

  CatalogDb job = open();
  ASSERT_TRUE(set_clip_embedding(job, a, std::vector<float>{5, 0}));
  EXPECT_EQ(rank({1, 0}, 10), (Ids{a, b}));
  Result<std::int64_t> added = upsert_media_item(job, photo("/d.jpg"));
  ASSERT_TRUE(added);
  ASSERT_TRUE(set_clip_embedding(job, *added, std::vector<float>{9, 9}));
  EXPECT_EQ(rank({1, 0}, 10), (Ids{*added, a, b}));
}

// Random histories of the stored vectors, each followed by a search, against the
// catalogue's own ranking: vectors given, changed, cleared, given another length, rows
// removed and their ids changed, in bursts small enough to be followed through the log
// and large enough to be read again whole, with slots freed past the point where they
// are taken back.
TEST_F(ClipVectorIndexTest, FollowsRandomHistoriesAsTheCatalogueRanks) {
  std::mt19937 random(20260612);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const auto vector_of = [&](std::size_t dimension) {
    std::vector<float> vector(dimension);
    for (float& v : vector) v = std::round(value(random) * 4) / 4;  // ties happen
    return vector;
  };
  std::vector<std::int64_t> rows;
  ASSERT_TRUE(db_.lock()->exec("BEGIN"));
  for (int i = 0; i < 3000; ++i) {
    rows.push_back(add_with_vector("/r" + std::to_string(i), vector_of(8)));
  }
  ASSERT_TRUE(db_.lock()->exec("COMMIT"));
  int next_path = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const int burst = round % 10 == 9 ? 6000 : static_cast<int>(random() % 400);
    ASSERT_TRUE(db_.lock()->exec("BEGIN"));
    for (int step = 0; step < burst; ++step) {
      const std::int64_t id = rows[random() % rows.size()];
      switch (random() % 7) {
        case 0:
        case 1:
          ASSERT_TRUE(set_clip_embedding(db_, id, vector_of(8)));
          break;
        case 2:
          sql(fmt::format("UPDATE media_items SET clip_embedding = NULL WHERE id = {}", id));
          break;
        case 3:
          ASSERT_TRUE(set_clip_embedding(db_, id, vector_of(3)));
          break;
        case 4:
          sql(fmt::format("DELETE FROM media_items WHERE id = {}", id));
          break;
        case 5: {
          const std::int64_t to = std::stoll(scalar("SELECT MAX(id) FROM media_items")) + 7;
          sql(fmt::format("UPDATE media_items SET id = {} WHERE id = {}", to, id));
          rows.push_back(to);
          break;
        }
        default:
          rows.push_back(add_with_vector("/new" + std::to_string(next_path++), vector_of(8)));
      }
    }
    ASSERT_TRUE(db_.lock()->exec("COMMIT"));
    const std::vector<float> query = vector_of(8);
    for (const std::size_t limit : {std::size_t{5}, std::size_t{100000}}) {
      EXPECT_EQ(rank(query, limit), scanned(query, limit));
    }
  }
  const std::vector<float> other = vector_of(3);
  EXPECT_EQ(rank(other, 100000), scanned(other, 100000));
}

// The log keeps its newest entries only: a search after more changes than it keeps reads
// every vector again, and ranks as the catalogue does.
TEST_F(ClipVectorIndexTest, ALogThatNoLongerReachesBackLoadsEverythingAgain) {
  const std::int64_t a = add_with_vector("/a.jpg", {1, 0});
  const std::int64_t b = add_with_vector("/b.jpg", {0, 1});
  EXPECT_EQ(rank({1, 0}, 10), (Ids{a, b}));
  sql(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
      "INSERT INTO media_items (file_path, file_name, media_type, clip_embedding) "
      "SELECT '/many/' || i, i, 'photo', X'0000803F00000000' FROM n",
      kKeptVectorChanges + 2000));
  ASSERT_TRUE(set_clip_embedding(db_, b, std::vector<float>{2, 0}));
  EXPECT_LE(std::stoll(scalar("SELECT COUNT(*) FROM clip_vector_changes")),
            kKeptVectorChanges + 1024);
  EXPECT_GT(std::stoll(scalar("SELECT MIN(seq) FROM clip_vector_changes")), 2);
  const Ids ranked = rank({1, 0}, 3);
  EXPECT_EQ(ranked, scanned({1, 0}, 3));
  EXPECT_EQ(ranked.front(), b);
  EXPECT_EQ(rank({1, 0}, 1'000'000).size(), static_cast<std::size_t>(kKeptVectorChanges + 2002));
}

// A search needs neither the writer's connection nor its lock: it ranks while a writer
// holds both with a transaction under way, and sees what was committed only.
TEST_F(ClipVectorIndexTest, RanksWhileTheWriterHoldsItsConnection) {
  const std::int64_t a = add_with_vector("/a.jpg", {1, 0});
  const std::int64_t b = add_with_vector("/b.jpg", {0, 1});
  {
    auto writer = db_.lock();
    ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(writer->execute(
        "UPDATE media_items SET clip_embedding = X'0000004000000000' WHERE id = ?1", b));
    Result<Ids> ranked = index_.rank(readers_, std::vector<float>{1, 0}, 10);
    ASSERT_TRUE(ranked) << ranked.error().full_text();
    EXPECT_EQ(*ranked, (Ids{a, b}));
    ASSERT_TRUE(writer->exec("COMMIT"));
  }
  EXPECT_EQ(rank({1, 0}, 10), (Ids{b, a}));
}

TEST_F(ClipVectorIndexTest, AnEmbeddingThatIsNotABlobFailsTheSearchUntilMended) {
  const std::int64_t a = add_with_vector("/a.jpg", {1, 0});
  const std::int64_t b = add(photo("/b.jpg"));
  sql("UPDATE media_items SET clip_embedding = '12345678' WHERE id = " + std::to_string(b));
  Result<Ids> ranked = index_.rank(readers_, std::vector<float>{1, 0}, 10);
  ASSERT_FALSE(ranked);
  Result<Ids> scanned = rank_media_by_clip_embedding(db_, std::vector<float>{1, 0}, 10);
  ASSERT_FALSE(scanned);
  EXPECT_EQ(ranked.error().plain_text(), scanned.error().plain_text());
  ASSERT_TRUE(set_clip_embedding(db_, b, std::vector<float>{0, 1}));
  EXPECT_EQ(rank({1, 0}, 10), (Ids{a, b}));
}

}  // namespace
}  // namespace sorvi::db
