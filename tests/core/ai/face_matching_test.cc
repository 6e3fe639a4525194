// Matching faces to people: the matcher against the plain loop it replaces, and the
// catalogue walk around it (thresholds, pages, limits, what counts as a reference).

#include "core/ai/face_matching.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>

#include "core/ai/face_matcher.h"
#include "core/ai/straightforward_faces.h"
#include "core/ai/vector_blocks.h"
#include "core/db/catalog_fixture.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_store.h"
#include "core/db/people_store.h"

namespace sorvi::ai {
namespace {

using db::testing::photo;
using References = std::map<std::int64_t, std::vector<std::vector<float>>>;

// One draw decides the style for the whole vector. Coarse entries are multiples of 0.25 between -1
// and 1, so their products are multiples of 1/16 and a sum of a few hundred stays exact in a
// float, which gives true ties. Length 0 gives an empty vector.
std::vector<float> random_vector(std::mt19937& random, std::size_t length) {
  // Coarse values make equal scores common; fine ones make rounding matter.
  std::uniform_int_distribution<int> coarse(-4, 4);
  std::uniform_real_distribution<float> fine(-1.0f, 1.0f);
  const bool use_coarse = random() % 2 == 0;
  std::vector<float> vector(length);
  for (float& v : vector)
    v = use_coarse ? static_cast<float>(coarse(random)) * 0.25f : fine(random);
  return vector;
}

TEST(FaceMatcher, AgreesBitForBitWithThePlainLoop) {
  // The fixed seed repeats the same rounds on every run with the same standard library.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Mostly one length, long enough to span several blocks, with a few others.
    const std::size_t lengths[] = {67, 67, 67, 67, 4, 0};
    References references;
    const int count = 1 + static_cast<int>(random() % 150);
    std::vector<std::vector<float>> pool;
    for (int k = 0; k < count; ++k) {
      // About one vector in five is a copy of an earlier one. The empty check comes before the
      // modulo, which would otherwise divide by zero on the first vector.
      std::vector<float> vector = random() % 5 == 0 && !pool.empty()
                                      ? pool[random() % pool.size()]  // the same face twice
                                      : random_vector(random, lengths[random() % 6]);
      pool.push_back(vector);
      // Ids run from -2 to 6, so zero and negative ids occur too. The cast comes before the
      // subtraction because the generator's values are unsigned and would wrap. Copies of one
      // vector can land under different people, which makes them tie, and both matchers must then
      // pick the same person.
      references[static_cast<std::int64_t>(random() % 9) - 2].push_back(std::move(vector));
    }
    const FaceMatcher matcher(references);
    std::vector<std::vector<float>> faces;
    for (int k = 0; k < 60; ++k) {
      // Every fourth face is an exact copy of a reference; the rest are new and may have a length
      // that few or no references share.
      faces.push_back(k % 4 == 0 ? pool[random() % pool.size()]
                                 : random_vector(random, lengths[random() % 6]));
    }
    const std::vector<std::optional<FaceMatcher::Match>> all = matcher.best_matches(faces);
    for (std::size_t k = 0; k < faces.size(); ++k) {
      // Odd faces take their answer from the batch call and even ones from a single call, so both
      // ways in are held to the same plain loop.
      const std::optional<FaceMatcher::Match>& fast = k % 2 ? all[k] : matcher.best_match(faces[k]);
      const std::optional<FaceMatcher::Match> plain =
          testing::straightforward_match(references, faces[k]);
      // Both sides must agree on whether there is a match before either is dereferenced below.
      ASSERT_EQ(fast.has_value(), plain.has_value());
      if (!fast) continue;
      EXPECT_EQ(fast->person_id, plain->person_id);
      // Comparing the bits is stricter than comparing the doubles, which would accept 0.0 for
      // -0.0.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast->score),
                std::bit_cast<std::uint64_t>(plain->score));
    }
  }
}

TEST(FaceMatcher, DotProductsInBlocksAreThePlainSums) {
  std::mt19937 random(11);
  for (std::size_t length : {0u, 1u, 5u, 512u}) {
    VectorBlocks blocks(length);
    std::vector<std::vector<float>> vectors;
    for (int k = 0; k < 45; ++k) {
      vectors.push_back(random_vector(random, length));
      blocks.add(vectors.back());
    }
    const std::vector<float> query = random_vector(random, length);
    // One slot for each vector, in the order they were added; the loop below relies on that order
    // to pair sums with vectors.
    std::vector<float> sums(vectors.size());
    blocks.dot_all(query, sums);
    for (std::size_t k = 0; k < vectors.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(sums[k]),
                std::bit_cast<std::uint32_t>(plain_dot(query, vectors[k])))
          << "length " << length << ", vector " << k;
    }
  }
}

class FaceMatching : public db::testing::CatalogTest {
 protected:
  FaceMatching() : media_(add(photo("/photos/a.jpg"))) {}

  std::int64_t person(const std::string& name) { return *db::insert_person(db_, name); }

  // A face given a person here serves as a reference at once; one without a person is a candidate
  // for matching.
  std::int64_t face(const std::vector<float>& embedding,
                    std::optional<std::int64_t> person = std::nullopt) {
    Result<std::int64_t> id =
        db::insert_face_instance(db_, media_, "[0,0,10,10]", db::encode_embedding(embedding),
                                 person, std::nullopt, std::nullopt);
    EXPECT_TRUE(id) << id.error().full_text();
    return *id;
  }

  // In SQL, joining text with NULL gives NULL, so each column gets its own replacement. An
  // unassigned face reads "none none", and a matched one reads as the person's id and the score.
  std::string assignment(std::int64_t face_id) {
    return scalar(fmt::format(
        "SELECT COALESCE(person_id, 'none') || ' ' || COALESCE(match_confidence, 'none') "
        "FROM face_instances WHERE id = {}",
        face_id));
  }

  // A failed call returns -1, which no expected count equals, so the caller's check fails as well.
  std::int64_t match(double threshold, std::int64_t limit = 500000) {
    Result<std::int64_t> matched = match_unassigned_faces(db_, threshold, 0.85, limit);
    EXPECT_TRUE(matched) << matched.error().full_text();
    return matched.value_or(-1);
  }

  std::int64_t media_;
};

TEST_F(FaceMatching, AScoreAtTheThresholdIsEnoughJustBelowItIsNot) {
  const std::int64_t ann = person("Ann");
  face({1, 0, 0, 0}, ann);
  const std::int64_t half = face({0.5f, 0.5f, 0.5f, 0.5f});  // scores exactly 0.5
  // The higher threshold has to be tried first: once the face is matched at 0.5 it is no longer
  // unassigned, and a later call would not look at it.
  EXPECT_EQ(match(0.5000001), 0);
  EXPECT_EQ(assignment(half), "none none");
  EXPECT_EQ(match(0.5), 1);
  EXPECT_EQ(assignment(half), fmt::format("{} 0.5", ann));
}

TEST_F(FaceMatching, TheBestSingleFaceWinsNotThePersonWithMostFaces) {
  const std::int64_t a = person("A"), b = person("B");
  // Each reference has length 1, so its score against the candidate (1, 0, 0) is just its first
  // number. A scores 0.62 twice and B scores 0.81, 0 and 0. Adding up would favour A (1.24 to
  // 0.81), as would averaging (0.62 to 0.27); only the best single face gives B.
  face({0.62f, std::sqrt(1 - 0.62f * 0.62f), 0}, a);
  face({0.62f, std::sqrt(1 - 0.62f * 0.62f), 0}, a);
  face({0.81f, 0, std::sqrt(1 - 0.81f * 0.81f)}, b);
  face({0, 1, 0}, b);
  face({0, 0, 1}, b);
  const std::int64_t candidate = face({1, 0, 0});
  EXPECT_EQ(match(0.35), 1);
  EXPECT_EQ(scalar(fmt::format("SELECT person_id FROM face_instances WHERE id = {}", candidate)),
            std::to_string(b));
  // The comparison is made inside SQL because reading the number as text would round it. The
  // expected value is 0.81 as a float widened to double, which is not the double 0.81.
  EXPECT_EQ(scalar(fmt::format("SELECT match_confidence = {} FROM face_instances WHERE id = {}",
                               fmt::format("{}", static_cast<double>(0.81f)), candidate)),
            "1");
}

TEST_F(FaceMatching, FacesThatCannotMatch) {
  EXPECT_EQ(match(0.1), 0);  // nobody named yet: nothing is read
  const std::int64_t ann = person("Ann");
  face({1, 0, 0}, ann);
  // Three ways to fail against Ann's three numbers: a different length, no numbers at all, and a
  // score of -1, which is below even the lowest threshold used here.
  const std::int64_t other_length = face({1, 0});
  const std::int64_t empty = face({});
  const std::int64_t opposite = face({-1, 0, 0});
  // Raw SQL, because face() passes whatever it is given through encode_embedding and so cannot
  // store arbitrary bytes.
  sql("INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES (1, '[]', "
      "x'010203')");
  EXPECT_EQ(match(0.05), 0);
  for (std::int64_t id : {other_length, empty, opposite}) EXPECT_EQ(assignment(id), "none none");
  // A reference that is no vector is no reference either.
  sql(fmt::format("UPDATE face_instances SET embedding = x'0102' WHERE person_id = {}", ann));
  face({1, 0});
  EXPECT_EQ(match(0.05), 0);
}

// Regression: a face matched automatically became a reference for later matching, so a
// stranger matched at 0.405 then pulled in faces that resembled the named face 0.10-0.31.
TEST_F(FaceMatching, OnlyFacesTheUserConfirmedServeAsReferences) {
  const std::int64_t ann = person("Ann");
  face({1, 0, 0}, ann);
  const float c = std::sqrt(0.5f);
  const std::int64_t near = face({c, c, 0});  // 0.707 to Ann
  const std::int64_t far = face({0, 1, 0});   // 0 to Ann, 0.707 to `near`
  // Only `near` passes, with 0.707. Had it become a reference, `far` would have passed too, with
  // the same score against it.
  EXPECT_EQ(match(0.6), 1);
  // The score is the float nearest the square root of one half, as SQLite writes it out with 15
  // significant digits, less the trailing zero.
  EXPECT_EQ(assignment(near), fmt::format("{} 0.70710676908493", ann));
  EXPECT_EQ(assignment(far), "none none");
  // The suggestion never vouches for another face, in any later call.
  EXPECT_EQ(match(0.6), 0);
  EXPECT_EQ(assignment(far), "none none");
  // Once the user confirms it (names it by hand), it does.
  ASSERT_TRUE(db::set_face_person(db_, near, ann, std::nullopt));
  EXPECT_EQ(match(0.6), 1);
  EXPECT_EQ(scalar(fmt::format("SELECT person_id FROM face_instances WHERE id = {}", far)),
            std::to_string(ann));
}

TEST_F(FaceMatching, TheLimitCountsFacesExaminedAcrossPages) {
  const std::int64_t ann = person("Ann");
  face({1, 0}, ann);
  // One transaction around the inserts saves a commit for each of the 4500 faces.
  sql("BEGIN");
  std::vector<std::int64_t> candidates;
  for (int k = 0; k < 4500; ++k) candidates.push_back(face({1, 0}));
  sql("COMMIT");
  // The cases run in this order on one catalogue, each taking from what the earlier ones left.
  // Limits of 0 and -5 count as 1, so the first three match one face each. With the next 2500 that
  // makes 2503, and the limit of 5000 finds the remaining 4500 - 2503 = 1997.
  const struct {
    std::int64_t limit;
    std::int64_t matched;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2500, 2500}, {5000, 1997}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(match(0.9, c.limit), c.matched);
  }
  // The lowest ids went first: the last page found only the faces still left.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances WHERE person_id IS NULL"), "0");
  EXPECT_EQ(assignment(candidates.front()), fmt::format("{} 1.0", ann));
}

}  // namespace
}  // namespace sorvi::ai
