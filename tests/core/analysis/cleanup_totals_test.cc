/*
 * Checks the count and the byte sum of media that could be cleaned up: blurry photos and large
 * videos. The tests fill the catalogue row by row through one helper, mostly with rows that miss a
 * single condition, and compare both numbers at once.
 */
#include "core/analysis/cleanup_totals.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

class CleanupTotalsTest : public db::testing::CatalogTest {
 protected:
  void add_item(const char* type, std::optional<std::int64_t> size, std::optional<double> blur,
                std::optional<double> seconds, bool is_protected = false) {
    MediaItem item = db::testing::photo(fmt::format("/lib/{}", next_++));
    item.media_type = type;
    item.file_size = size;
    item.blur_score = blur;
    item.duration_secs = seconds;
    item.is_protected = is_protected;
    add(item);
  }
  int next_ = 0;
};

// SQL's SUM over no rows is NULL, so an empty catalogue is where a missing default would show.
TEST_F(CleanupTotalsTest, NothingMatchingIsZeroNotNull) {
  EXPECT_EQ(blurry_photo_totals(db_), (CleanupTotals{0, 0}));
  EXPECT_EQ(large_video_totals(db_), (CleanupTotals{0, 0}));
}

TEST_F(CleanupTotalsTest, BlurryPhotosAreThoseTheLibraryCallsBlurry) {
  add_item("photo", 100, 0.5, {});
  add_item("photo", 200, 2.99, {});
  add_item("photo", 400, media::kBlurryBelow, {});  // at the threshold: not blurry
  add_item("photo", 800, 40.0, {});
  add_item("photo", 1600, {}, {});                  // never scored
  add_item("photo", 3200, 0.1, {}, true);           // protected
  add_item("video", 6400, 0.1, {});
  add_item("photo", {}, 1.0, {});                   // counts, adds no bytes
  // The sizes double from row to row, so a sum tells which rows went in: 100 + 200 here, with the
  // row of unknown size raising the count to 3. A threshold of 94 adds the rows of 400 and 800,
  // giving 5 and 1500.
  EXPECT_EQ(blurry_photo_totals(db_), (CleanupTotals{3, 300}));
  // A caller may still ask for another threshold.
  EXPECT_EQ(blurry_photo_totals(db_, 94.0), (CleanupTotals{5, 1500}));
}

TEST_F(CleanupTotalsTest, LargeVideosReachBothMinimums) {
  constexpr std::int64_t kBig = kLargeVideoMinBytes;
  add_item("video", kBig, {}, 30.0);           // exactly at both: counts
  add_item("video", kBig - 1, {}, 600.0);
  add_item("video", kBig * 2, {}, 29.9);
  // A video of unknown size is left out, whereas a blurry photo without one still counts.
  add_item("video", {}, {}, 600.0);
  add_item("video", kBig, {}, {});
  add_item("video", kBig, {}, 60.0, true);     // protected
  add_item("photo", kBig, {}, 60.0);
  add_item("video", kBig * 3, {}, 31.0);
  EXPECT_EQ(large_video_totals(db_), (CleanupTotals{2, kBig * 4}));
}

}  // namespace
}  // namespace sorvi::analysis
