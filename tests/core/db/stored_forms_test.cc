// Looks and face embeddings brought to their compact forms: every row of an earlier
// form once, in chunks that each leave a whole catalogue.
#include "core/db/stored_forms.h"

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/open_database.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db_engine/page_size.h"
#include "testing/scratch_dir.h"

namespace sorvi::db {
namespace {

using sorvi::testing::ScratchDir;

constexpr std::uint8_t kPlain = 3;

// A stand-in for the looks' repacking: a plain look ("\x03" and its bytes) becomes
// "\x04" and the same bytes reversed; "\x03" alone is no look.
std::optional<std::string> fake_repack(std::string_view plain) {
  if (plain.size() < 2 || plain[0] != '\x03') return std::nullopt;
  return "\x04" + std::string(plain.rbegin(), plain.rend() - 1);
}

std::vector<float> unit_vector(std::mt19937& random) {
  std::normal_distribution<float> normal;
  std::vector<float> vector(512);
  float norm = 0;
  for (float& x : vector) {
    x = normal(random);
    norm += x * x;
  }
  for (float& x : vector) x /= std::sqrt(norm);
  return vector;
}

class StoredForms : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<CatalogDb> opened = open_database(dir_.path() / "sorvi.db");
    ASSERT_TRUE(opened) << opened.error().full_text();
    db_.emplace(std::move(*opened));
  }

  // `rows` media items, each with a look and a face: plain looks and full embeddings,
  // but for the first few rows, which hold a current look, a half embedding, an empty
  // embedding and a look that is no look.
  void fill(int rows) {
    std::mt19937 random(7);
    auto connection = db_->lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    ASSERT_TRUE(transaction);
    for (int id = 1; id <= rows; ++id) {
      ASSERT_TRUE(connection->execute(
          "INSERT INTO media_items (id, file_path, file_name, media_type) VALUES (?1, ?2, ?2, "
          "'photo')",
          id, fmt::format("/p/{}.jpg", id)));
      std::string look = id == 1 ? "\x04packed" : id == 4 ? "\x03" : fmt::format("\x03look {}", id);
      const std::vector<float> vector = unit_vector(random);
      std::string embedding = id == 2 ? encode_half_embedding(vector)
                              : id == 3 ? std::string()
                                        : encode_embedding(vector);
      ASSERT_TRUE(connection->execute(
          "INSERT INTO look_signatures (media_item_id, source, signature) VALUES (?1, 's', ?2)",
          id, Blob{look}));
      ASSERT_TRUE(connection->execute(
          "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding) VALUES (?1, ?1, "
          "'[]', ?2)",
          id, Blob{embedding}));
      looks_[id] = look;
      embeddings_[id] = vector;
      stored_embeddings_[id] = embedding;
    }
    ASSERT_TRUE(transaction->commit());
  }

  std::map<std::int64_t, std::string> blobs(std::string_view sql) {
    std::map<std::int64_t, std::string> found;
    auto connection = db_->lock();
    Result<Statement> rows = connection->prepare(sql);
    EXPECT_TRUE(rows);
    while (rows && rows->step().value_or(false)) found[*rows->column_int(0)] = *rows->column_blob(1);
    return found;
  }

  // Every look and embedding reads as it was stored, in whichever form each row is now.
  void expect_whole(int rows) {
    const auto looks = blobs("SELECT media_item_id, signature FROM look_signatures");
    const auto faces = blobs("SELECT id, embedding FROM face_instances");
    for (int id = 1; id <= rows; ++id) {
      SCOPED_TRACE(id);
      ASSERT_EQ(faces.count(id), 1u);
      if (id == 4) {
        EXPECT_EQ(looks.count(id), 0u) << "a look that is no look goes";
      } else if (looks.at(id) != looks_[id]) {
        EXPECT_EQ(looks.at(id), fake_repack(looks_[id]));
      }
      if (id == 3) {
        EXPECT_EQ(faces.at(id), "");
        continue;
      }
      const std::optional<std::vector<float>> read = decode_embedding(faces.at(id));
      ASSERT_TRUE(read);
      ASSERT_EQ(read->size(), 512u);
      float dot = 0;
      for (std::size_t i = 0; i < read->size(); ++i) dot += (*read)[i] * embeddings_[id][i];
      EXPECT_NEAR(dot, 1.0F, 1e-3F);
    }
  }

  std::int64_t left(std::string_view sql) {
    auto connection = db_->lock();
    Result<Statement> count = connection->prepare(sql);
    EXPECT_TRUE(count && count->step().value_or(false));
    return count ? *count->column_int(0) : -1;
  }

  ScratchDir dir_;
  std::optional<CatalogDb> db_;
  std::map<std::int64_t, std::string> looks_;
  std::map<std::int64_t, std::vector<float>> embeddings_;
  std::map<std::int64_t, std::string> stored_embeddings_;
};

TEST_F(StoredForms, EveryEarlierRowIsRewrittenOnceAndReadsAsBefore) {
  constexpr int kRows = 12;
  fill(kRows);
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  {
    auto connection = db_->lock();
    EXPECT_EQ(repack_stored_looks(*connection, kPlain, fake_repack,
                                  [&](std::int64_t done, std::int64_t total) {
                                    progress.emplace_back(done, total);
                                  }),
              kRows - 1);
    EXPECT_EQ(halve_face_embeddings(*connection), kRows - 2);
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, kRows - 1);
  EXPECT_EQ(progress.back().second, kRows - 1);
  expect_whole(kRows);
  EXPECT_EQ(left("SELECT COUNT(*) FROM look_signatures WHERE substr(signature, 1, 1) = x'03'"), 0);
  EXPECT_EQ(left("SELECT COUNT(*) FROM face_instances WHERE length(embedding) % 2 = 0 AND "
                 "length(embedding) > 0"),
            0);
  // The rows already current stay byte for byte.
  const auto faces = blobs("SELECT id, embedding FROM face_instances WHERE id = 2");
  EXPECT_EQ(faces.at(2), stored_embeddings_[2]);

  // Once: a second run finds nothing to do. The rows' pages are worth packing again.
  auto connection = db_->lock();
  EXPECT_EQ(rewrite_is_due(*connection), true);
  EXPECT_EQ(repack_stored_looks(*connection, kPlain, fake_repack), 0);
  EXPECT_EQ(halve_face_embeddings(*connection), 0);
}

// A run stopped after its first chunk (a process killed there) leaves every row
// readable, the first chunk rewritten; the next run does the rest.
TEST_F(StoredForms, ARunStoppedBetweenChunksLeavesAWholeCatalogue) {
  constexpr int kRows = 2100;  // past one chunk
  fill(kRows);
  struct Stopped {};
  const auto stop = [](std::int64_t, std::int64_t) { throw Stopped{}; };
  {
    auto connection = db_->lock();
    EXPECT_THROW((void)repack_stored_looks(*connection, kPlain, fake_repack, stop), Stopped);
    EXPECT_THROW((void)halve_face_embeddings(*connection, stop), Stopped);
  }
  expect_whole(kRows);
  const std::int64_t plain_left =
      left("SELECT COUNT(*) FROM look_signatures WHERE substr(signature, 1, 1) = x'03'");
  const std::int64_t full_left = left(
      "SELECT COUNT(*) FROM face_instances WHERE length(embedding) % 4 = 0 AND length(embedding) > 0");
  EXPECT_GT(plain_left, 0);
  EXPECT_LT(plain_left, kRows - 2);
  EXPECT_GT(full_left, 0);
  EXPECT_LT(full_left, kRows - 3);

  auto connection = db_->lock();
  EXPECT_EQ(repack_stored_looks(*connection, kPlain, fake_repack), plain_left);
  EXPECT_EQ(halve_face_embeddings(*connection), full_left);
}

}  // namespace
}  // namespace sorvi::db
