/*
 * Tests how a picture's highlight score is built up, first for single rows, then for row lists,
 * then through the database. The expected values split a score into a quality part weighted 0.72
 * and an aesthetic part weighted 0.28, and being a spare copy shrinks only the first. The list
 * test feeds hand-made hashes and a fake look comparison to show which group members become
 * spares. The database tests add items, recompute, and read the stored columns back with SQL.
 */
#include "core/analysis/highlight_scores.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/analysis/analysis_rows.h"
#include "core/analysis/indexed_pictures.h"
#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

using testing::photo_row;
using testing::with_detail;

// An unknown aesthetic scores like 5 on the 1 to 10 scale: (5 - 1) / 9 of 25 points, times the
// weight 0.28.
constexpr double kNeutralAesthetic = 4.0 / 9.0 * 25.0 * 0.28;  // 3.111...

TEST(HighlightScore, WeighsQualityAestheticAndSpareCopies) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> width, height;
    std::optional<double> blur;
    std::optional<std::int32_t> faces;
    std::optional<double> aesthetic;
    bool extra;
    double expected;
  };
  // Full marks give 100 * 0.72 + 25 * 0.28 = 79. A spare copy keeps 0.38 of the quality part and
  // the whole aesthetic part: 0.38 * 72 + 7 = 34.36.
  const Case cases[] = {
      {"nothing known", {}, {}, {}, {}, {}, false, kNeutralAesthetic},
      {"12 MP, blur 40, two faces", 4000, 3000, 40.0, 2, {}, false, 58 * 0.72 + kNeutralAesthetic},
      {"full quality, aesthetic 10", 4000, 3000, 100.0, 10, 10.0, false, 79.0},
      {"the same as a spare copy", 4000, 3000, 100.0, 10, 10.0, true, 34.36},
      {"aesthetic 0.5 counts as 1", {}, {}, {}, {}, 0.5, false, 0.0},
      {"aesthetic 12 counts as 10", {}, {}, {}, {}, 12.0, false, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaRow row = testing::scored_row(c.width, c.height, c.blur, c.faces, c.aesthetic);
    EXPECT_NEAR(highlight_score(row, c.extra), c.expected, 1e-9);
  }
  // Checks the table's own arithmetic, not the scorer: 41.76 + 3.111 = 44.871.
  EXPECT_NEAR(58 * 0.72 + kNeutralAesthetic, 44.871, 1e-3);
}

TEST(HighlightUpdates, MarkEveryMemberButTheBestOfAnyGroup) {
  std::vector<MediaRow> rows = {
      photo_row(1),
      photo_row(2),  // an exact pair
      photo_row(3, with_detail(0x0)),
      photo_row(4, with_detail(0x3ff)),                  // near: 10 bits apart
      photo_row(5, with_detail(0xffff'ffff)),            // alone
      photo_row(6, with_detail(0xffff'ffff'0000'0000)),  // close to 7, unlike it
      photo_row(7, with_detail(0xffff'ffff'0000'0001)),
  };
  rows[0].file_hash = rows[1].file_hash = "same";
  // The argument is a position in rows, not an id: position 5 is id 6, which gets another kind
  // than id 7. Their hashes are one bit apart, yet neither may become an extra.
  testing::KindLooks looks([](std::size_t at) { return at == 5 ? 2 : 1; });
  const Result<std::vector<db::HighlightUpdate>> updates = highlight_updates(rows, looks);
  ASSERT_TRUE(updates);
  ASSERT_EQ(updates->size(), rows.size());
  std::vector<bool> extra;
  for (const db::HighlightUpdate& update : *updates) extra.push_back(update.is_duplicate_extra);
  // Equal quality: the first in load order is the extra, the second the best.
  EXPECT_EQ(extra, (std::vector<bool>{true, false, true, false, false, false, false}));
  EXPECT_EQ((*updates)[0].media_item_id, 1);
  // Row 1 is an extra but still has the neutral score, since its quality is zero and the spare
  // factor has nothing to shrink.
  EXPECT_NEAR((*updates)[0].highlight_score, kNeutralAesthetic, 1e-9);
}

class RecomputeHighlightScores : public db::testing::CatalogTest {};

TEST_F(RecomputeHighlightScores, StoresEveryScoreAndResetsOldFlags) {
  ASSERT_EQ(recompute_highlight_scores(db_), 0u);

  MediaItem sharp = db::testing::photo("/lib/a.jpg");
  sharp.file_hash = "h";
  sharp.blur_score = 80;
  sharp.captured_at = "2024-05-01T10:00:00+00:00";
  const std::int64_t a = add(sharp);
  // The copy keeps file_hash "h", which makes the two an exact pair; its lower blur score makes it
  // the spare.
  MediaItem copy = sharp;
  copy.file_path = "/lib/b.jpg";
  copy.blur_score = 10;
  copy.captured_at = "2024-05-02T10:00:00+00:00";
  const std::int64_t b = add(copy);
  MediaItem lone = db::testing::photo("/lib/c.jpg");
  const std::int64_t c = add(lone);
  // A flag left by an earlier run goes back to 0 when the row is in no group any more.
  sql(fmt::format("UPDATE media_items SET is_duplicate_extra = 1 WHERE id = {}", c));

  ASSERT_EQ(recompute_highlight_scores(db_), 3u);
  // Values come back as text, hence the quoted flags and the std::stod below.
  auto column = [&](const char* name, std::int64_t id) {
    return scalar(fmt::format("SELECT {} FROM media_items WHERE id = {}", name, id));
  };
  EXPECT_EQ(column("is_duplicate_extra", a), "0");
  EXPECT_EQ(column("is_duplicate_extra", b), "1");
  EXPECT_EQ(column("is_duplicate_extra", c), "0");
  EXPECT_NEAR(std::stod(column("highlight_score", c)), kNeutralAesthetic, 1e-9);
  // Blur 10 alone gives quality 5, so the score is 0.38 * 5 * 0.72 + 3.111, about 4.479.
  EXPECT_NEAR(std::stod(column("highlight_score", b)), 0.38 * 5 * 0.72 + kNeutralAesthetic, 1e-9);
}

// Regression: a darker version of a picture, its hash close to the picture's, was
// marked the spare copy of it and pushed down the "best first" lists.
TEST_F(RecomputeHighlightScores, OnlyCopiesThatLookAlikeAreExtras) {
  testing::IndexedPictures pictures;
  const std::string original = pictures.path("original.jpg").string();
  // Order matters: the later two are made from original.jpg, so it has to be written first, and
  // ids follows the same order.
  const std::pair<std::string, std::vector<std::string>> files[] = {
      {"original.jpg", {"-seed", "5", "-size", "400x250", "plasma:", "-quality", "92"}},
      {"small.jpg", {original, "-resize", "50%", "-quality", "40"}},
      {"darker.png", {original, "-modulate", "45"}},
  };
  std::vector<std::int64_t> ids;
  for (const auto& [name, args] : files) ids.push_back(add(pictures.make(name, args)));
  ASSERT_EQ(recompute_highlight_scores(db_), 3u);
  auto extra = [&](std::int64_t id) {
    return scalar(fmt::format("SELECT is_duplicate_extra FROM media_items WHERE id = {}", id));
  };
  EXPECT_EQ(extra(ids[0]), "0");
  EXPECT_EQ(extra(ids[1]), "1");  // the smaller copy is the spare one
  EXPECT_EQ(extra(ids[2]), "0");
}

}  // namespace
}  // namespace sorvi::analysis
