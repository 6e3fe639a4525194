/*
 * Tests how embeddings are turned into blobs and back, and how the catalogue ranks stored ones
 * against a query. The codec tests need no database: they compare exact bytes, round trips and
 * malformed lengths. The ranking test stores vectors through set_clip_embedding in a temporary
 * catalogue, then checks the order of the returned ids.
 */
#include "core/db/clip_embeddings.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db_engine/embedding_blob.h"

namespace sorvi::db {
namespace {

using testing::photo;
using Ids = std::vector<std::int64_t>;

TEST(EmbeddingBlob, PackedLittleEndianFloats) {
  const std::vector<float> vector = {1.0f, -2.5f};
  const std::string blob = encode_embedding(vector);
  // 1.0f has the bits 0x3f800000 and -2.5f has 0xc0200000; each is written lowest byte first.
  EXPECT_EQ(blob, std::string("\x00\x00\x80\x3f\x00\x00\x20\xc0", 8));
  EXPECT_EQ(decode_embedding(blob), vector);
  EXPECT_EQ(decode_embedding(""), std::vector<float>());
  EXPECT_EQ(decode_embedding(blob.substr(0, 5)), std::nullopt);  // no vector: never read past
}

TEST(EmbeddingBlob, HalfPrecisionTaggedAndWithinItsPrecision) {
  const std::vector<float> exact = {1.0f, -2.5f, 0.0f};
  const std::string blob = encode_half_embedding(exact);
  // The tag byte 0x68 comes first, then two bytes an element: 0x3c00, 0xc100 and 0, which makes 1
  // + 3 * 2 = 7 bytes. The tag keeps a half blob's length odd, while a full one's is a multiple of
  // four.
  EXPECT_EQ(blob, std::string("\x68\x00\x3c\x00\xc1\x00\x00", 7));
  EXPECT_EQ(decode_embedding(blob), exact);
  EXPECT_EQ(decode_embedding(encode_half_embedding({})), std::vector<float>());

  // A unit vector's elements keep 11 significant bits; tiny ones go subnormal, not to 0.
  std::vector<float> unit;
  for (int i = 0; i < 512; ++i) unit.push_back(std::sin(static_cast<float>(i)) / 16.0f);
  // This is below 2^-14, the smallest normal half, so it is stored as about 17 steps of 2^-24.
  unit.push_back(1e-6f);
  const std::optional<std::vector<float>> read = decode_embedding(encode_half_embedding(unit));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), unit.size());
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // Rounding to 11 significant bits errs by at most 1/2048 of the value. Subnormals lie 2^-24
    // apart, so they err by up to half of that, about 3e-8.
    EXPECT_NEAR((*read)[i], unit[i], std::abs(unit[i]) / 2048 + 3e-8f) << i;
  }
  EXPECT_NE(read->back(), 0.0f);

  // An odd length without the tag is no vector, nor is a half blob cut to even length.
  EXPECT_EQ(decode_embedding(std::string("\x00\x00\x3c", 3)), std::nullopt);
  EXPECT_EQ(decode_embedding(blob.substr(0, 6)), std::nullopt);
}

// The length is told from the bytes without decoding them: it must be the decoded one.
TEST(EmbeddingBlob, TheDimensionIsTheDecodedLength) {
  const std::string full = encode_embedding(std::vector<float>{1.0f, -2.5f});
  const std::string half = encode_half_embedding(std::vector<float>{1.0f, -2.5f, 0.0f});
  const struct {
    const char* name;
    std::string blob;
  } cases[] = {
      {"full", full},
      {"half", half},
      {"empty", ""},
      {"empty half", encode_half_embedding({})},
      {"full cut short", full.substr(0, 5)},
      {"odd without the tag", std::string("\x00\x00\x3c", 3)},
      {"half cut to even length", half.substr(0, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<float>> decoded = decode_embedding(c.blob);
    // An empty vector has dimension 0, whereas a malformed blob has none; the two must stay
    // distinct.
    EXPECT_EQ(embedding_dimension(c.blob),
              decoded ? std::optional<std::size_t>(decoded->size()) : std::nullopt);
  }
}

class ClipEmbeddings : public testing::CatalogTest {};

TEST_F(ClipEmbeddings, RanksByDotProductAmongVectorsOfTheQuerysDimension) {
  const std::int64_t a = add(photo("/a.jpg")), b = add(photo("/b.jpg")), c = add(photo("/c.jpg")),
                     d = add(photo("/d.jpg")), e = add(photo("/e.jpg"));
  add(photo("/none.jpg"));
  ASSERT_TRUE(set_clip_embedding(db_, a, std::vector<float>{1, 0}));
  ASSERT_TRUE(set_clip_embedding(db_, b, std::vector<float>{3, 4}));
  ASSERT_TRUE(set_clip_embedding(db_, c, std::vector<float>{0, 1}));
  ASSERT_TRUE(set_clip_embedding(db_, d, std::vector<float>{9, 9, 9}));
  // An empty vector is stored as a zero-length blob, not as NULL.
  ASSERT_TRUE(set_clip_embedding(db_, e, std::vector<float>{}));
  // Setting a vector for an id without a row succeeds, and 404 must not turn up in the rankings
  // below.
  ASSERT_TRUE(set_clip_embedding(db_, 404, std::vector<float>{1, 1}));
  EXPECT_EQ(scalar(fmt::format("SELECT typeof(clip_embedding) || length(clip_embedding) FROM "
                               "media_items WHERE id = {}",
                               e)),
            "blob0");

  const std::vector<float> query = {1, 1};
  // a and c tie at 1, so the lower id comes first. d has three elements and is left out despite
  // its large values.
  EXPECT_EQ(*rank_media_by_clip_embedding(db_, query, 10), (Ids{b, a, c}));  // 7, 1, 1
  EXPECT_EQ(*rank_media_by_clip_embedding(db_, query, 2), (Ids{b, a}));
  const std::vector<float> itself = {3, 4};
  EXPECT_EQ(rank_media_by_clip_embedding(db_, itself, 1)->front(), b);  // 25: its squared length
  EXPECT_EQ(*rank_media_by_clip_embedding(db_, query, 0), Ids{});
  // An empty query matches nothing, not even e, whose stored vector is empty too.
  EXPECT_EQ(*rank_media_by_clip_embedding(db_, std::vector<float>{}, 10), Ids{});
  EXPECT_EQ(*rank_media_by_clip_embedding(db_, std::vector<float>{1}, 10), Ids{});
}

}  // namespace
}  // namespace sorvi::db
