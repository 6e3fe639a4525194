#include "core/analysis/duplicate_analysis.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/call_stop.h"
#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/highlight_scores.h"
#include "core/analysis/indexed_pictures.h"
#include "core/db/catalog_fixture.h"
#include "core/db/media_store.h"
#include "core/db/open_database.h"
#include "core/media/memory_budget.h"
#include "core/media/derivative_cache.h"
#include "core/media/picture_decoder.h"
#include "core/media/thumbnail_file.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_indexer.h"
#include "core/scan/media_reading.h"
#include "testing/deadline.h"
#include "testing/dense_pages.h"
#include "testing/file_damage.h"
#include "testing/look_alikes.h"
#include "testing/photo_edits.h"

namespace sorvi::analysis {
namespace {

using db::testing::photo;

class AnalyzeDuplicates : public ::testing::Test {
 protected:
  AnalyzeDuplicates() : shared_(db::make_shared_db(open())) {}

  db::CatalogDb open() {
    Result<db::CatalogDb> db = db::open_database(dir_ / "sorvi.db");
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  std::int64_t add(const MediaItem& item) {
    auto catalog = shared_->lock();
    return *db::upsert_media_item(**catalog, item);
  }

  // The row of a file in the pictures' folder as indexing writes it, with what indexing
  // writes beside it (its look, whether its capture time is only the file's); the record.
  MediaItem add_indexed(const std::string& name) {
    Result<MediaItem> base = scan::base_media_item_for_path(pictures_.path(name));
    if (!base) throw std::runtime_error(base.error().full_text());
    const scan::MediaContent content =
        scan::read_media_content(std::move(*base), pictures_.thumbs());
    auto catalog = shared_->lock();
    if (!db::upsert_indexed_media_item(**catalog, content.item, scan::extras_of(content))) {
      throw std::runtime_error("indexing write failed for " + name);
    }
    return content.item;
  }

  // A camera photo shot `second` seconds after 10:00, with a content hash and a difference hash
  // (testing::with_detail of `phash_bits`). Every shot shows the same picture: they share
  // one real thumbnail, so any two of them look alike.
  MediaItem shot(int second, std::string file_hash, std::uint64_t phash_bits) {
    if (scene_thumbnail_.empty()) {
      scene_thumbnail_ = *pictures_.make("scene.jpg", {"-seed", "3", "-size", "320x200", "plasma:"})
                              .thumbnail_path;
    }
    MediaItem item = photo(fmt::format("/lib/{}-{}.jpg", second, next_++));
    item.captured_at = fmt::format("2024-05-01T10:00:{:02}+00:00", second);
    item.camera_model = "Pixel 7";
    item.file_hash = std::move(file_hash);
    item.phash = testing::with_detail(phash_bits);
    item.thumbnail_path = scene_thumbnail_;
    return item;
  }

  // The near-duplicate groups, by file name, for each threshold; the bursts at the
  // first threshold.
  std::vector<std::vector<std::string>> names_of(const std::vector<DuplicateGroup>& groups,
                                                 std::string_view reason) {
    std::vector<std::vector<std::string>> names;
    for (const DuplicateGroup& group : groups) {
      if (group.reason != reason) continue;
      std::vector<std::string>& members = names.emplace_back();
      for (const MediaItem& item : group.items) members.push_back(item.file_name);
    }
    return names;
  }

  std::vector<std::string> progress() const {
    return events_.payloads_of("dup-analyze-progress");
  }

  // One scene on different days, its hashes 0 to 13 bits from the first: near duplicates
  // that each threshold draws differently; a pair of identical files; a burst.
  void add_scene_each_threshold_draws_apart() {
    int day = 1;
    for (std::uint64_t bits : {0x0ull, 0x7ull, 0x3full, 0x1ffull, 0x7ffull, 0x1fffull}) {
      MediaItem item = shot(0, fmt::format("day{}", day), bits);
      item.captured_at = fmt::format("2024-03-{:02}T12:00:00+00:00", day++);
      add(item);
    }
    MediaItem copy = shot(10, "same", 0xff00'0000'0000'0000);
    add(copy);
    copy.file_path = "/lib/copy.jpg";
    add(copy);
    for (int second : {30, 31, 32}) {
      add(shot(second, fmt::format("burst{}", second), 0xffff'0000'0000'0000 | (1ull << second)));
    }
  }

  sorvi::testing::ScratchDir dir_;
  db::SharedDb shared_;
  RecordingEventSink events_;
  int next_ = 0;
  testing::IndexedPictures pictures_;
  std::string scene_thumbnail_;
};

TEST_F(AnalyzeDuplicates, AnEmptyCatalogueReportsEveryPhase) {
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  EXPECT_TRUE(groups->empty());
  EXPECT_EQ(progress(), (std::vector<std::string>{
                            R"({"phase":"loading","current":0,"total":1})",
                            R"({"phase":"exact","current":0,"total":0})",
                            R"({"phase":"near","current":0,"total":0})",
                            R"({"phase":"burst","current":0,"total":0})",
                            R"({"phase":"done","current":0,"total":0})",
                        }));
}

// Two identical files are an exact group and, with the same two files, a near-duplicate
// group; three alike shots a second apart are a burst and near duplicates of each other.
// Each file is listed once: in the exact group, and in the burst.
TEST_F(AnalyzeDuplicates, ListsExactThenNearThenBurstGroupsEachFileOnce) {
  MediaItem copy = shot(0, "same", 0x0);
  const std::int64_t first = add(copy);
  copy.file_path = "/lib/copy.jpg";
  copy.blur_score = 20;
  add(copy);
  for (int s : {30, 31, 32}) {
    add(shot(s, fmt::format("burst{}", s), 0xffff'0000'0000'0000 | (1ull << (s - 30))));
  }
  // A photo and its copy at half size, which no burst holds.
  MediaItem photo_item = shot(50, "photo", 0x00ff'00ff'0000'0000);
  photo_item.captured_at = "2023-01-01T10:00:00+00:00";
  photo_item.width = 4000;
  photo_item.height = 3000;
  add(photo_item);
  MediaItem half = photo_item;
  half.file_path = "/lib/half.jpg";
  half.file_hash = "half";
  half.width = 2000;
  half.height = 1500;
  const std::int64_t half_id = add(half);

  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 3u);
  const DuplicateGroup& exact = (*groups)[0];
  EXPECT_EQ(exact.reason, "exact_duplicate");
  ASSERT_EQ(exact.items.size(), 2u);
  EXPECT_EQ(exact.best_id, first);  // the original: the other's name marks a copy
  EXPECT_EQ(exact.items[1].file_path, "/lib/copy.jpg");  // full items, as loaded
  EXPECT_EQ(exact.items[0].id, first);
  EXPECT_EQ(exact.id.size(), 36u);
  EXPECT_EQ(exact.confidence, "high");

  const DuplicateGroup& near = (*groups)[1];
  EXPECT_EQ(near.reason, "near_duplicate");
  ASSERT_EQ(near.items.size(), 2u);
  EXPECT_NE(near.best_id, half_id);
  const DuplicateGroup& burst = (*groups)[2];
  EXPECT_EQ(burst.reason, "burst");
  ASSERT_EQ(burst.items.size(), 3u);
  EXPECT_EQ(burst.items.front().captured_at, "2024-05-01T10:00:30+00:00");  // time order
  EXPECT_EQ(burst.confidence, "high");  // shots a few bits apart

  // Added without their looks, as by a build before looks were kept at indexing. The
  // figures before "done" count the groups of each grouping; "done" the groups listed.
  EXPECT_EQ(progress(), (std::vector<std::string>{
                            R"({"phase":"loading","current":0,"total":1})",
                            R"({"phase":"exact","current":0,"total":7})",
                            R"({"phase":"looks","current":0,"total":7})",
                            R"({"phase":"looks","current":7,"total":7})",
                            R"({"phase":"near","current":1,"total":7})",
                            R"({"phase":"burst","current":4,"total":7})",
                            R"({"phase":"done","current":3,"total":7})",
                        }));
}

// Regression: files without a capture time of their own (screenshots), copied again so
// that the catalogue kept their earlier file time as their capture time, were taken for
// shots with times of their own, and screenshots written seconds apart made a burst.
TEST_F(AnalyzeDuplicates, FilesDatedOnlyByAFileTimeMakeNoBurst) {
  for (int second : {0, 1, 2}) {
    MediaItem item = shot(second, fmt::format("screen{}", second), 0xff00'0000'0000'0000);
    item.camera_model.reset();
    item.modified_at = fmt::format("2024-06-01T09:00:{:02}+00:00", second);
    auto catalog = shared_->lock();
    ASSERT_TRUE(db::upsert_indexed_media_item(**catalog, item, {.dated_by_file_time = true}));
  }
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(groups->front().reason, "near_duplicate");
}

TEST_F(AnalyzeDuplicates, TheLargestThresholdDoesNotWrapTheBurstLimit) {
  // Unalike shots a second apart: a burst only when every distance is within the limit.
  for (std::uint64_t bits : {0x0ull, ~0x0ull, 0xf0f0'f0f0'f0f0'f0f0ull}) {
    add(shot(static_cast<int>(next_), fmt::format("h{}", bits), bits));
  }
  const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, largest);
  ASSERT_TRUE(groups) << groups.error().full_text();
  // Near duplicates at that threshold too: one group, the burst.
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].reason, "burst");
  EXPECT_EQ((*groups)[0].items.size(), 3u);
  EXPECT_EQ((*groups)[0].confidence, "low");  // hashes 32 and 64 bits apart
}

// Regression: on real wallpapers and photos, groups of unrelated pictures formed even at
// threshold 4: flat and graded pictures all hashed to (nearly) no bits, and two pairs of
// copies joined through one close pair of hashes between different pictures. Taken in
// the same second, the flat pictures made a burst as well.
TEST_F(AnalyzeDuplicates, OnlyPicturesThatLookAlikeAreGrouped) {
  const std::string a = pictures_.path("a.jpg").string();
  const std::string b = pictures_.path("b.png").string();
  const std::string c = pictures_.path("c.jpg").string();
  const std::pair<std::string, std::vector<std::string>> files[] = {
      {"a.jpg", {"-seed", "5", "-size", "400x250", "plasma:", "-quality", "92"}},
      {"a-small.jpg", {a, "-resize", "50%", "-quality", "40"}},
      // The same scene much darker: its hash is 8 bits from a's, yet it is another picture.
      {"b.png", {a, "-modulate", "45"}},
      {"b-copy.jpg", {b, "-resize", "70%"}},
      {"c.jpg", {"-seed", "6", "-size", "400x250", "plasma:", "-quality", "92"}},
      {"c.png", {c}},
      {"c-framed.png", {c, "-resize", "90%", "-bordercolor", "#202020", "-border", "5%"}},
      {"c-turned.jpg", {c, "-rotate", "-90"}},
      {"grey.png", {"-size", "400x250", "gradient:#202020-#e0e0e0"}},
      {"dusk.png", {"-size", "400x250", "gradient:#3050a0-#f0e0c0"}},
      {"sideways.png", {"-size", "250x400", "gradient:#e0e0e0-#404040", "-rotate", "90"}},
      {"dark-1.jpg",
       {"-seed", "1", "-size", "400x250", "xc:#141414", "-attenuate", "0.4", "+noise", "Gaussian"}},
      {"dark-2.jpg",
       {"-seed", "2", "-size", "400x250", "xc:#181818", "-attenuate", "0.4", "+noise", "Gaussian"}},
  };
  for (const auto& [name, args] : files) {
    sorvi::testing::make_picture(pictures_.path(name), args);
    if (name == "c-turned.jpg") {
      sorvi::testing::run_ok({sorvi::testing::kExiftool, "-q", "-overwrite_original",
                              "-Orientation#=6", pictures_.path(name).string()});
    }
    MediaItem item = pictures_.read(name);
    ASSERT_TRUE(item.phash && item.thumbnail_path) << name;
    // Copied in one go: one capture time for all, so bursts may form among any of them.
    item.captured_at = "2024-05-01T10:00:00+00:00";
    add(item);
  }

  using Names = std::vector<std::vector<std::string>>;
  // c's copies are near duplicates (the frame moves the hash 8 bits: too far for
  // threshold 4) and, copied in one go, a burst as well: one group, the burst.
  const Names copies_of_c = {{"c.jpg", "c.png", "c-framed.png", "c-turned.jpg"}};
  struct Case {
    std::uint32_t threshold;
    Names near;
    Names bursts;
  };
  const Case cases[] = {
      {4, {{"a.jpg", "a-small.jpg"}, {"b.png", "b-copy.jpg"}}, copies_of_c},
      {10, {{"a.jpg", "a-small.jpg"}, {"b.png", "b-copy.jpg"}}, copies_of_c},
      {16, {{"a.jpg", "a-small.jpg"}, {"b.png", "b-copy.jpg"}}, copies_of_c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    const Result<std::vector<DuplicateGroup>> groups =
        analyze_duplicates(events_, shared_, c.threshold);
    ASSERT_TRUE(groups) << groups.error().full_text();
    EXPECT_EQ(names_of(*groups, "near_duplicate"), c.near);
    EXPECT_EQ(names_of(*groups, "burst"), c.bursts);
  }

  // The looks are kept, of the pictures with a close hash only (all thirteen: the flat
  // and graded ones are close to each other, and looked at strictly), and serve the next
  // analysis when the thumbnails are gone.
  {
    auto catalog = shared_->lock();
    auto connection = (*catalog)->lock();
    Result<db::Statement> kept = connection->query("SELECT COUNT(*) FROM look_signatures");
    ASSERT_TRUE(kept && *kept->step());
    EXPECT_EQ(*kept->column_int(0), 13);
  }
  std::filesystem::remove_all(pictures_.thumbs());
  const Result<std::vector<DuplicateGroup>> again = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(names_of(*again, "near_duplicate"), cases[1].near);
}
// Joining the groups asks each member's colour again, from what the near-duplicate
// grouping prepared before: a photo kept in colour is the keeper over a greyscale copy
// that is larger and of another time (so no look of the pair is compared again there).
TEST_F(AnalyzeDuplicates, TheCopyInColourIsKeptOverALargerGreyscaleOne) {
  const std::string original = pictures_.path("beach.jpg").string();
  sorvi::testing::make_picture(original,
                               sorvi::testing::photo_like(31, "ellipse 150,120 90,60 0,360"));
  sorvi::testing::make_picture(pictures_.path("beach-small.jpg"), {original, "-resize", "60%"});
  sorvi::testing::make_picture(pictures_.path("beach-grey.jpg"),
                               {original, "-colorspace", "Gray"});
  std::filesystem::remove(original);
  std::filesystem::last_write_time(
      pictures_.path("beach-grey.jpg"),
      std::filesystem::last_write_time(pictures_.path("beach-small.jpg")) + std::chrono::hours(1));
  add_indexed("beach-small.jpg");
  add_indexed("beach-grey.jpg");
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(names_of(*groups, "near_duplicate").size(), 1u);
  const DuplicateGroup& group = groups->front();
  const auto keeper = std::ranges::find(group.items, group.best_id, &MediaItem::id);
  ASSERT_NE(keeper, group.items.end());
  EXPECT_EQ(keeper->file_name, "beach-small.jpg");
}

// Regression: a greyscale, more saturated, darker or slightly cropped copy of a photo
// was kept apart from it for its other colours or levels, and a resized copy of a smooth
// wallpaper grouped with nothing, its hash having too little detail.
TEST_F(AnalyzeDuplicates, EditedCopiesOfPhotosAndResizedSmoothPicturesAreGrouped) {
  const std::string dusk = pictures_.path("dusk.jpg").string();
  const std::string clouds = pictures_.path("clouds.jpg").string();
  std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"beach.jpg", sorvi::testing::photo_like(31, "ellipse 150,120 90,60 0,360")},
      {"forest.jpg", sorvi::testing::photo_like(32, "ellipse 420,300 120,50 0,360")},
      {"dusk.jpg", {"-size", "800x500", "gradient:#3050a0-#f0e0c0", "-quality", "92"}},
      {"dusk-half.jpg", {dusk, "-resize", "50%"}},
      {"dawn.jpg", {"-size", "800x500", "gradient:#5070b0-#f0c0a0", "-quality", "92"}},
      {"clouds.jpg", {"-seed", "8", "-size", "800x500", "plasma:", "-blur", "0x40"}},
      {"clouds-half.jpg", {clouds, "-resize", "50%"}},
      {"mist.jpg", {"-seed", "9", "-size", "800x500", "plasma:", "-blur", "0x40"}},
  };
  for (const std::string name : {"beach", "forest"}) {
    for (sorvi::testing::PhotoEdit& edit :
         sorvi::testing::photo_edits(pictures_.path(name + ".jpg").string())) {
      files.emplace_back(name + "-" + edit.name + ".jpg", std::move(edit.args));
    }
  }
  for (const auto& [name, args] : files) {
    sorvi::testing::make_picture(pictures_.path(name), args);
    const MediaItem item = add_indexed(name);
    ASSERT_TRUE(item.phash && item.thumbnail_path) << name;
  }

  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  std::vector<std::vector<std::string>> near = names_of(*groups, "near_duplicate");
  for (auto& members : near) std::sort(members.begin(), members.end());
  std::sort(near.begin(), near.end());
  EXPECT_EQ(near, (std::vector<std::vector<std::string>>{
                      {"beach-cropped.jpg", "beach-darker.jpg", "beach-grey.jpg", "beach-half.jpg",
                       "beach-saturated.jpg", "beach.jpg"},
                      {"clouds-half.jpg", "clouds.jpg"},
                      {"dusk-half.jpg", "dusk.jpg"},
                      {"forest-cropped.jpg", "forest-darker.jpg", "forest-grey.jpg",
                       "forest-half.jpg", "forest-saturated.jpg", "forest.jpg"},
                  }));
}

// Regression: two versions of a contract, photographed seconds apart, differ in one
// clause and were one near-duplicate group of "high" confidence, or a burst; a scanned
// document scrolled by a line was a copy of itself. Each group holds one page and its
// copies alone, whatever the reason.
TEST_F(AnalyzeDuplicates, VersionsOfADensePageAreNeverGroupedItsCopiesAre) {
  using sorvi::testing::dense_page;
  using sorvi::testing::PageForm;
  const std::string scan = pictures_.path("scan.jpg").string();
  const std::string photo = pictures_.path("photo.jpg").string();
  const std::pair<std::string, std::vector<std::string>> files[] = {
      {"scan.jpg", dense_page({}, PageForm::kScan, 1)},
      {"scan-again.jpg", dense_page({}, PageForm::kScan, 5)},
      {"scan-v2.jpg", dense_page({.other_line = 23}, PageForm::kScan, 2)},
      {"scan-scrolled.jpg", dense_page({.first = 2}, PageForm::kScan, 3)},
      {"photo.jpg", dense_page({}, PageForm::kPhoto, 1)},
      {"photo-half.jpg", {photo, "-resize", "50%", "-quality", "80"}},
      {"photo-v2.jpg", dense_page({.other_line = 23}, PageForm::kPhoto, 2)},
      {"viewer.png", dense_page({}, PageForm::kScreenshot)},
      {"viewer-scrolled.png", dense_page({.first = 2}, PageForm::kScreenshot)},
  };
  for (const auto& [name, args] : files) {
    sorvi::testing::make_picture(pictures_.path(name), args);
    MediaItem item = pictures_.read(name);
    ASSERT_TRUE(item.phash && item.thumbnail_path) << name;
    // Shot or scanned in one go: bursts may form among any of them.
    item.captured_at = "2024-05-01T10:00:00+00:00";
    add(item);
  }
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  std::vector<std::vector<std::string>> grouped;
  for (const DuplicateGroup& group : *groups) {
    std::vector<std::string>& members = grouped.emplace_back();
    for (const MediaItem& item : group.items) members.push_back(item.file_name);
    std::sort(members.begin(), members.end());
  }
  std::sort(grouped.begin(), grouped.end());
  EXPECT_EQ(grouped, (std::vector<std::vector<std::string>>{{"photo-half.jpg", "photo.jpg"},
                                                            {"scan-again.jpg", "scan.jpg"}}));
}

// Regression: screenshots of one app (one layout, another photo in the card or other
// lines of text) chained into one group with a camera photo, and "Move extras to
// archive" moved them all; pictures made on one texture, and one design in warm, cold
// and radioactive colours, were grouped as well. A group is one picture and its copies
// and edits, at every similarity.
TEST_F(AnalyzeDuplicates, AGroupIsOnePictureAndItsCopiesAtEverySimilarity) {
  using sorvi::testing::kColourVariants;
  const std::string screen = pictures_.path("screen-1.png").string();
  const std::string texture = pictures_.path("texture.png").string();
  const std::string design = pictures_.path("design.png").string();
  const std::string photo = pictures_.path("photo.jpg").string();
  sorvi::testing::make_picture(
      texture, {"-seed", "77", "-size", "800x600", "plasma:fractal", "-blur", "0x2"});
  sorvi::testing::make_picture(design, sorvi::testing::grey_design(501));
  std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"screen-1.png", sorvi::testing::app_screen(1, 7)},
      {"screen-1-small.jpg", {screen, "-resize", "50%", "-quality", "80"}},
      {"screen-2.png", sorvi::testing::app_screen(2, 7)},
      {"screen-3.png", sorvi::testing::app_screen(3, 7)},
      {"screen-4.png", sorvi::testing::app_screen(1, 8)},
      {"screen-5.png", sorvi::testing::app_screen(1, 9)},
      {"photo.jpg", sorvi::testing::photo_like(31, "ellipse 150,120 90,60 0,360")},
  };
  for (int mark = 1; mark <= 3; ++mark) {
    files.emplace_back(fmt::format("mark-{}.jpg", mark),
                       sorvi::testing::marked_texture(texture, mark));
  }
  for (const sorvi::testing::ColourVariant& variant : kColourVariants) {
    files.emplace_back(fmt::format("design-{}.jpg", variant.name),
                       sorvi::testing::colour_variant(design, variant.dark, variant.light));
  }
  for (sorvi::testing::PhotoEdit& edit : sorvi::testing::photo_edits(photo)) {
    files.emplace_back("photo-" + edit.name + ".jpg", std::move(edit.args));
  }
  for (const auto& [name, args] : files) {
    sorvi::testing::make_picture(pictures_.path(name), args);
    const MediaItem item = add_indexed(name);
    ASSERT_TRUE(item.phash && item.thumbnail_path) << name;
  }
  const std::vector<std::vector<std::string>> expected = {
      {"photo-cropped.jpg", "photo-darker.jpg", "photo-grey.jpg", "photo-half.jpg",
       "photo-saturated.jpg", "photo.jpg"},
      {"screen-1-small.jpg", "screen-1.png"},
  };
  for (std::uint32_t threshold : {4u, 10u, 16u}) {
    SCOPED_TRACE(threshold);
    const Result<std::vector<DuplicateGroup>> groups =
        analyze_duplicates(events_, shared_, threshold);
    ASSERT_TRUE(groups) << groups.error().full_text();
    std::vector<std::vector<std::string>> near = names_of(*groups, "near_duplicate");
    for (auto& members : near) std::sort(members.begin(), members.end());
    std::sort(near.begin(), near.end());
    if (threshold == 4) {
      // At 4 bits the hashes of the cropped and darker copies are too far to look at.
      for (const auto& members : near) {
        for (const std::string& name : members) {
          EXPECT_TRUE(name.starts_with("photo") == members.front().starts_with("photo") &&
                      name.starts_with("screen-1") == members.front().starts_with("screen-1"))
              << name;
        }
      }
    } else {
      EXPECT_EQ(near, expected);
    }
    // The colour original is the best version of the photo, not its greyscale copy.
    for (const DuplicateGroup& group : *groups) {
      for (const MediaItem& item : group.items) {
        if (item.id == group.best_id) {
          EXPECT_NE(item.file_name, "photo-grey.jpg");
        }
      }
    }
  }
}

// Regression: among byte-identical files the recommended copy was the one in the backup
// folder, or the one named as a second copy, and "Keep recommended" archived the
// original from its dated event folder.
TEST_F(AnalyzeDuplicates, TheOriginalIsKeptAmongIdenticalFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;  // the original first
  };
  const Case cases[] = {
      {"a backup folder",
       {"/lib/2019-07 Lake trip/IMG_0042.JPG", "/lib/Backup/Old laptop 2016/IMG_0042.JPG"}},
      {"a name numbered as a second copy",
       {"/lib/2019/IMG_0043.JPG", "/lib/2019/IMG_0043 (1).JPG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t order = 0; order < 2; ++order) {
      // Either copy may be the newer row.
      std::vector<std::string> paths = c.paths;
      if (order == 1) std::reverse(paths.begin(), paths.end());
      std::int64_t original = 0;
      for (const std::string& path : paths) {
        MediaItem item = photo(path);
        item.file_hash = std::string("content of ") + c.name;
        item.modified_at = "2019-07-14T10:00:00+00:00";
        const std::int64_t id = add(item);
        if (path == c.paths.front()) original = id;
      }
      const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
      ASSERT_TRUE(groups) << groups.error().full_text();
      const std::string content = std::string("content of ") + c.name;
      const auto exact = std::find_if(groups->begin(), groups->end(), [&](const DuplicateGroup& g) {
        return g.reason == "exact_duplicate" && g.items.front().file_hash == content;
      });
      ASSERT_NE(exact, groups->end());
      EXPECT_EQ(exact->best_id, original);
      auto catalog = shared_->lock();
      ASSERT_TRUE((*catalog)->lock()->exec("DELETE FROM media_items"));
    }
  }
}

// Regression: an editor's export of a camera photo, written with the camera's EXIF at a
// higher quality (and, copied from an older disk, dated before the original), was the
// recommended keeper, and the camera's file was offered for archiving. The editor is
// known by the software its EXIF names, read at indexing.
TEST_F(AnalyzeDuplicates, TheCameraOriginalIsKeptOverAnEditorsExport) {
  const std::string original = pictures_.path("IMG_0042.JPG").string();
  sorvi::testing::make_picture(original,
                               sorvi::testing::photo_like(41, "ellipse 150,120 90,60 0,360"));
  sorvi::testing::run_ok({sorvi::testing::kExiftool, "-q", "-overwrite_original", "-Make=Canon",
                          "-Model=Canon EOS 80D", "-Software=Firmware Version 1.0.3",
                          "-DateTimeOriginal=2023:06:10 10:00:00", original});
  const std::string edit = pictures_.path("IMG_0042-1.jpg").string();
  sorvi::testing::make_picture(edit, {original, "-modulate", "100,130", "-quality", "97"});
  sorvi::testing::run_ok({sorvi::testing::kExiftool, "-q", "-overwrite_original",
                          "-Software=Adobe Photoshop Lightroom Classic 13.0", edit});
  std::filesystem::last_write_time(edit, std::filesystem::last_write_time(original) -
                                             std::chrono::hours(24 * 400));
  {
    auto catalog = shared_->lock();
    for (const std::string& path : {original, edit}) {
      ASSERT_TRUE(scan::index_media_file(**catalog, path, pictures_.thumbs()));
    }
  }
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 1u);
  const DuplicateGroup& group = groups->front();
  const auto kept = std::find_if(group.items.begin(), group.items.end(),
                                 [&](const MediaItem& item) { return item.id == group.best_id; });
  ASSERT_NE(kept, group.items.end());
  EXPECT_EQ(kept->file_path, original);
}

// Regression: the first analysis of a large library took a look at each of tens of
// thousands of thumbnails inside its "near" phase, a minute without a sign of life.
TEST_F(AnalyzeDuplicates, LooksTheRowsLackAreTakenOnceAheadWithTheirProgress) {
  // Pairs of copies ten seconds apart (no burst), each pair with a hash of its own, and
  // a picture like no other, which needs no look; none of them with a kept look.
  constexpr int kPairs = 520;
  std::mt19937_64 random(7);
  {
    auto catalog = shared_->lock();
    ASSERT_TRUE((*catalog)->lock()->exec("BEGIN"));
    for (int k = 0; k <= kPairs; ++k) {
      std::uint64_t hash = random();
      while (!hash_has_detail(hash)) hash = random();
      for (int copy = 0; copy < (k < kPairs ? 2 : 1); ++copy) {
        MediaItem item = shot(0, fmt::format("content{}-{}", k, copy), 0);
        item.captured_at = rfc3339_utc(1'714'557'600 + 10 * next_);
        item.phash = fmt::format("{:016x}", hash);
        ASSERT_TRUE(db::upsert_media_item(**catalog, item));
      }
    }
    ASSERT_TRUE((*catalog)->lock()->exec("COMMIT"));
  }
  const std::string to_take = std::to_string(2 * kPairs);
  const std::vector<std::string> looks_then_groups = {
      R"({"phase":"loading","current":0,"total":1})",
      fmt::format(R"({{"phase":"exact","current":0,"total":{}}})", 2 * kPairs + 1),
      fmt::format(R"({{"phase":"looks","current":0,"total":{}}})", to_take),
      fmt::format(R"({{"phase":"looks","current":{},"total":{}}})", kLooksPerBatch, to_take),
      fmt::format(R"({{"phase":"looks","current":{},"total":{}}})", to_take, to_take),
      fmt::format(R"({{"phase":"near","current":0,"total":{}}})", 2 * kPairs + 1),
  };
  // The looks are kept a few at a time: a command waiting for the catalogue meanwhile
  // waits for one short transaction, never for a whole batch of looks.
  int commits = 0;
  const auto on_commit = [](void* counted) {
    ++*static_cast<int*>(counted);
    return 0;
  };
  const auto set_commit_hook = [&](int (*hook)(void*), void* counted) {
    auto catalog = shared_->lock();
    sqlite3_commit_hook((*catalog)->lock()->handle(), hook, counted);
  };
  set_commit_hook(on_commit, &commits);
  const Result<std::vector<DuplicateGroup>> first = analyze_duplicates(events_, shared_, 10);
  set_commit_hook(nullptr, nullptr);
  ASSERT_TRUE(first) << first.error().full_text();
  EXPECT_EQ(first->size(), static_cast<std::size_t>(kPairs));
  EXPECT_GE(static_cast<std::size_t>(commits),
            (2 * kPairs + kLooksPerTransaction - 1) / kLooksPerTransaction);
  const std::vector<std::string> first_events = progress();
  ASSERT_GE(first_events.size(), looks_then_groups.size());
  EXPECT_EQ(std::vector(first_events.begin(), first_events.begin() + 6), looks_then_groups);
  {
    auto catalog = shared_->lock();
    auto connection = (*catalog)->lock();
    Result<db::Statement> kept = connection->query("SELECT COUNT(*) FROM look_signatures");
    ASSERT_TRUE(kept && *kept->step());
    EXPECT_EQ(std::to_string(*kept->column_int(0)), to_take);
  }

  // Kept, they are not taken again.
  const Result<std::vector<DuplicateGroup>> second = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(second) << second.error().full_text();
  EXPECT_EQ(second->size(), first->size());
  for (std::size_t k = first_events.size(); k < progress().size(); ++k) {
    EXPECT_EQ(progress()[k].find("looks"), std::string::npos) << progress()[k];
  }
}

// Indexing keeps each thumbnail's look with its row: the analysis has none to take.
TEST_F(AnalyzeDuplicates, RowsIndexedWithTheirLooksNeedNoneTaken) {
  const std::string original = pictures_.path("a.jpg").string();
  sorvi::testing::make_picture(original, {"-seed", "5", "-size", "400x250", "plasma:"});
  sorvi::testing::make_picture(pictures_.path("a-small.jpg"),
                               {original, "-resize", "50%", "-quality", "40"});
  sorvi::testing::make_picture(pictures_.path("other.jpg"),
                               {"-seed", "6", "-size", "400x250", "plasma:"});
  {
    auto catalog = shared_->lock();
    for (const char* name : {"a.jpg", "a-small.jpg", "other.jpg"}) {
      const Status indexed =
          scan::index_media_file(**catalog, pictures_.path(name), pictures_.thumbs());
      ASSERT_TRUE(indexed) << indexed.error().full_text();
    }
  }
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  std::vector<std::vector<std::string>> near = names_of(*groups, "near_duplicate");
  for (auto& members : near) std::sort(members.begin(), members.end());
  EXPECT_EQ(near, (std::vector<std::vector<std::string>>{{"a-small.jpg", "a.jpg"}}));
  for (const std::string& event : progress()) {
    EXPECT_EQ(event.find("looks"), std::string::npos) << event;
  }
}


// Regression: an empty thumbnail of a row without a kept look aborted the whole process
// in the picture library, at every analysis and score recompute until a full scan; a
// FIFO or a link to /dev/zero in its place made them wait for ever.
TEST_F(AnalyzeDuplicates, ADamagedThumbnailGivesNoLookUntilTheNextScanMakesItAgain) {
  const std::string original = pictures_.path("a.jpg").string();
  sorvi::testing::make_picture(original, {"-seed", "5", "-size", "400x250", "plasma:"});
  sorvi::testing::make_picture(pictures_.path("a-small.jpg"),
                               {original, "-resize", "50%", "-quality", "40"});
  auto index = [this](const std::string& name) {
    auto catalog = shared_->lock();
    return scan::index_media_file(**catalog, pictures_.path(name), pictures_.thumbs());
  };
  for (const char* name : {"a.jpg", "a-small.jpg"}) ASSERT_TRUE(index(name)) << name;
  const std::filesystem::path thumbnail = media::derivative_cache_path(
      pictures_.path("a-small.jpg"), pictures_.thumbs(), media::kThumbnailSize);
  const std::string whole = sorvi::testing::read_file(thumbnail);
  ASSERT_TRUE(media::is_whole_jpeg(whole));

  // The near groups at 10 bits, the rows scored, and whether the copy has a kept look.
  auto analyses = [shared = shared_] {
    RecordingEventSink events;
    db::SharedDb catalogue = shared;
    const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events, catalogue, 10);
    if (!groups) return "analysis failed: " + groups.error().full_text();
    auto catalog = catalogue->lock();
    const Result<std::uint64_t> scored = recompute_highlight_scores(**catalog);
    if (!scored) return "recompute failed: " + scored.error().full_text();
    auto connection = (*catalog)->lock();
    Result<db::Statement> looks = connection->query(
        "SELECT COUNT(*) FROM look_signatures JOIN media_items ON id = media_item_id "
        "WHERE file_name = 'a-small.jpg'");
    if (!looks || !*looks->step()) return std::string("no look count");
    return fmt::format("near={} scored={} look={}", groups->size(), *scored, *looks->column_int(0));
  };
  for (const sorvi::testing::FileDamage& damage : sorvi::testing::file_damages()) {
    SCOPED_TRACE(damage.name);
    {
      // As rows indexed by earlier builds are: no look kept, the thumbnail read for it.
      auto catalog = shared_->lock();
      ASSERT_TRUE((*catalog)->lock()->exec("DELETE FROM look_signatures"));
    }
    sorvi::testing::damage_file(thumbnail, whole, damage);
    EXPECT_EQ(sorvi::testing::within_deadline(analyses), "near=0 scored=2 look=0");
    // The scan reads the file again and makes its thumbnail anew.
    ASSERT_TRUE(index("a-small.jpg"));
    EXPECT_TRUE(media::is_whole_thumbnail_file(thumbnail));
    EXPECT_EQ(sorvi::testing::within_deadline(analyses), "near=1 scored=2 look=1");
  }
}

// What a group is, apart from its id, which every run makes afresh.
std::vector<std::string> described(const std::vector<DuplicateGroup>& groups) {
  std::vector<std::string> out;
  for (const DuplicateGroup& group : groups) {
    std::string text = fmt::format("{} best {} {}:", group.reason, group.best_id.value_or(0),
                                   group.confidence);
    for (const MediaItem& item : group.items) text += fmt::format(" {}", item.id);
    out.push_back(std::move(text));
  }
  return out;
}

// Regression: the clean-up and home screens may ask at several thresholds at once, and
// every analysis held its rows and looks side by side with the others'. Analyses at four
// thresholds asked at once group in turn, find what each finds alone, and the looks
// they prepare stay within the process's budget.
TEST_F(AnalyzeDuplicates, ThresholdsAskedAtOnceFindWhatEachFindsAlone) {
  add_scene_each_threshold_draws_apart();
  const std::vector<std::uint32_t> thresholds = {4, 8, 10, 12};
  std::vector<std::vector<std::string>> alone;
  for (std::uint32_t threshold : thresholds) {
    const Result<std::vector<DuplicateGroup>> groups =
        analyze_duplicates(events_, shared_, threshold);
    ASSERT_TRUE(groups) << groups.error().full_text();
    alone.push_back(described(*groups));
  }
  EXPECT_NE(alone.front(), alone.back());  // the thresholds do differ here

  std::vector<std::vector<std::string>> at_once(thresholds.size());
  {
    std::vector<std::jthread> askers;
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
      askers.emplace_back([&, k] {
        RecordingEventSink events;
        const Result<std::vector<DuplicateGroup>> groups =
            analyze_duplicates(events, shared_, thresholds[k]);
        at_once[k] = groups ? described(*groups) : std::vector<std::string>{"failed"};
      });
    }
  }
  for (std::size_t k = 0; k < thresholds.size(); ++k) {
    SCOPED_TRACE(thresholds[k]);
    EXPECT_EQ(at_once[k], alone[k]);
  }
  // Each run reserves the whole budget while it groups: never two side by side.
  EXPECT_EQ(duplicate_run_budget().peak(), duplicate_run_budget().capacity());
  EXPECT_GT(prepared_looks_budget().peak(), 0u);
  EXPECT_LE(prepared_looks_budget().peak(), prepared_looks_budget().capacity());
}

// One analysis on a thread of its own, under a call stop the test requests, its thread
// held at its "exact" event (the run holds its turn then) until the test lets it go.
class HeldAnalysis final : public EventSink {
 public:
  HeldAnalysis(const db::SharedDb& shared, std::uint32_t threshold)
      : threshold(threshold), thread_([this, shared] {
          const CallStopScope call(caller_.get_token());
          const Result<std::vector<DuplicateGroup>> groups =
              analyze_duplicates(*this, shared, this->threshold);
          std::lock_guard lock(mutex_);
          outcome_ = groups ? described(*groups) : std::vector{groups.error().plain_text()};
          ended_ = true;
        }) {}
  // Whatever the test left it at, the run ends: a waiting run leaves its queue.
  ~HeldAnalysis() override {
    call_off();
    let_go();
  }

  Status emit(std::string_view, std::string payload) override {
    std::unique_lock lock(mutex_);
    const bool turn_held = payload.find(R"("phase":"exact")") != std::string::npos;
    phases_.push_back(std::move(payload));
    if (turn_held) {
      held_ = true;
      let_go_.wait(lock, [&] { return !held_; });
    }
    return {};
  }

  void call_off() {
    called_off = true;
    caller_.request_stop();
  }
  void let_go() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    let_go_.notify_all();
  }
  bool held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  bool ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  std::vector<std::string> outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
  }
  bool sent_done() const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(phases_, [](const std::string& phase) {
      return phase.find(R"("phase":"done")") != std::string::npos;
    });
  }

  const std::uint32_t threshold;
  bool called_off = false;

 private:
  std::stop_source caller_;
  mutable std::mutex mutex_;
  std::condition_variable let_go_;
  bool held_ = false;                 // guarded by mutex_
  bool ended_ = false;                // guarded by mutex_
  std::vector<std::string> outcome_;  // guarded by mutex_
  std::vector<std::string> phases_;   // guarded by mutex_
  std::jthread thread_;               // last: it uses the rest
};

// Regression: a run waiting for its turn could not be called off; a caller that left
// kept its place, and it grouped for nobody once its turn came. Over random orders of
// analyses asked, called off and let finish at several thresholds, each time the runs
// settle exactly one holds its turn and every other waits for one; every run ends,
// called off (then with the stopped run's text, wherever it was, and no "done") or
// with what its threshold finds alone.
TEST_F(AnalyzeDuplicates, RunsAskedCalledOffAndFinishedInAnyOrderEachEndOnce) {
  add_scene_each_threshold_draws_apart();
  const std::vector<std::uint32_t> thresholds = {4, 8, 10, 12};
  std::map<std::uint32_t, std::vector<std::string>> alone;
  for (std::uint32_t threshold : thresholds) {
    const Result<std::vector<DuplicateGroup>> groups =
        analyze_duplicates(events_, shared_, threshold);
    ASSERT_TRUE(groups) << groups.error().full_text();
    alone[threshold] = described(*groups);
  }
  media::MemoryBudget& turns = duplicate_run_budget();
  constexpr std::size_t kRunsPerOrder = 7;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(fmt::format("order {}", seed));
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<HeldAnalysis>> runs;
    const auto live = [&] {
      return static_cast<std::size_t>(std::ranges::count_if(runs, [](const auto& run) {
        return !run->ended();
      }));
    };
    const auto held = [&]() -> HeldAnalysis* {
      for (const auto& run : runs) {
        if (run->held()) return run.get();
      }
      return nullptr;
    };
    // Whether `done()` comes true within a minute (a guard of a hang, not a measurement).
    const auto eventually = [](const auto& done) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return true;
    };
    // Until every run not ended holds its turn or waits for one, and one holds it if any
    // is left; never two at once. A run that waits for a turn nobody holds never settles.
    const auto settled = [&] {
      bool one_at_a_time = true;
      const bool settles = eventually([&] {
        const std::size_t holding = static_cast<std::size_t>(
            std::ranges::count_if(runs, [](const auto& run) { return run->held(); }));
        one_at_a_time = one_at_a_time && holding <= 1;
        return holding + turns.waiting() == live() && (holding == 1 || live() == 0);
      });
      EXPECT_TRUE(one_at_a_time) << "two runs held their turns at once";
      if (!settles) ADD_FAILURE() << "the runs never settled";
      return settles && one_at_a_time;
    };
    while (runs.size() < kRunsPerOrder || live() > 0) {
      const int step = static_cast<int>(random() % 3);
      if (step == 0 && runs.size() < kRunsPerOrder) {
        runs.push_back(std::make_unique<HeldAnalysis>(shared_, thresholds[random() % 4]));
      } else if (step == 1 && live() > 0) {
        std::vector<HeldAnalysis*> going;
        for (const auto& run : runs) {
          if (!run->ended() && !run->called_off) going.push_back(run.get());
        }
        if (going.empty()) continue;
        HeldAnalysis* run = going[random() % going.size()];
        const bool grouping = run->held();
        run->call_off();
        if (grouping) {
          run->let_go();  // it stops at its next step
        } else if (!eventually([run] { return run->ended(); })) {
          ADD_FAILURE() << "a run called off while it waited for its turn kept its place";
          break;
        }
      } else if (HeldAnalysis* running = held()) {
        running->let_go();
      } else {
        continue;
      }
      if (!settled()) break;
    }
    for (const auto& run : runs) {
      SCOPED_TRACE(run->threshold);
      if (run->called_off) {
        EXPECT_EQ(run->outcome(), std::vector{std::string(kStoppedRunText)});
        EXPECT_FALSE(run->sent_done());
      } else {
        EXPECT_EQ(run->outcome(), alone.at(run->threshold));
      }
    }
    if (HasFailure()) break;  // each order after would wait its minute again
  }
  EXPECT_EQ(turns.waiting(), 0u);
  EXPECT_EQ(turns.peak(), turns.capacity());
}

// An analysis with no room for its looks waits, holding none, until another lets its
// own go; then it reads its looks as ever.
TEST_F(AnalyzeDuplicates, AnAnalysisWaitsForRoomForItsLooks) {
  add(shot(0, "a", 0x0));
  add(shot(1, "b", 0x1));
  Result<std::vector<MediaRow>> rows = [&] {
    auto catalog = shared_->lock();
    return load_media_rows(**catalog, 10);
  }();
  ASSERT_TRUE(rows && rows->size() == 2);
  media::MemoryBudget budget(2 * kPreparedRowBytes);
  CatalogLooks first(shared_, *rows, budget);
  CatalogLooks second(shared_, *rows, budget);
  ASSERT_TRUE(first.prepare(std::vector<std::size_t>{0, 1}));
  std::atomic<bool> prepared{false};
  std::thread waiting([&] {
    EXPECT_TRUE(second.prepare(std::vector<std::size_t>{0, 1}));
    prepared = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (budget.waiting() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(budget.waiting(), 1u);
  EXPECT_FALSE(prepared.load());
  EXPECT_TRUE(first.alike(0, 1, Scrutiny::kUsual));
  ASSERT_TRUE(first.prepare({}));  // done with its looks
  waiting.join();
  EXPECT_TRUE(prepared.load());
  EXPECT_TRUE(second.alike(0, 1, Scrutiny::kUsual));
  EXPECT_EQ(first.look(0), nullptr);
  EXPECT_EQ(budget.peak(), budget.capacity());
}

TEST_F(AnalyzeDuplicates, OnlyTheNewestRowsTakePart) {
  std::vector<MediaItem> rows;
  for (int k = 0; k < 60'000; ++k) {
    MediaItem item = photo(fmt::format("/lib/{}.jpg", k));
    // Seconds since 2000, so that text order is time order.
    item.captured_at = rfc3339_utc(946'684'800 + k);
    rows.push_back(std::move(item));
  }
  {
    auto catalog = shared_->lock();
    for (std::size_t at = 0; at < rows.size(); at += 1000) {
      ASSERT_TRUE(db::seed_media_rows(**catalog, std::span(rows).subspan(at, 1000)));
    }
    ASSERT_TRUE((*catalog)->lock()->exec("UPDATE media_items SET file_hash = file_path"));
    ASSERT_TRUE((*catalog)->lock()->exec(
        "UPDATE media_items SET file_hash = 'old copy' WHERE file_path IN ('/lib/0.jpg', "
        "'/lib/1.jpg', '/lib/59999.jpg', '/lib/59998.jpg')"));
  }
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 0);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].items.size(), 2u);  // the two newest of the four copies
  EXPECT_EQ(progress().at(1), R"({"phase":"exact","current":0,"total":50000})");
}

TEST_F(AnalyzeDuplicates, FailuresSendOnlyTheLoadingEvent) {
  {
    auto catalog = shared_->lock();
    ASSERT_TRUE((*catalog)->lock()->exec("DROP TABLE media_items"));
  }
  Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_FALSE(groups);
  EXPECT_EQ(groups.error().full_text(), "no such table: media_items");

  shared_->set_repair({});  // a catalogue that cannot be taken back stays poisoned
  try {
    auto catalog = shared_->lock();
    throw std::runtime_error("a task failed");
  } catch (const std::runtime_error&) {
  }
  groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_FALSE(groups);
  EXPECT_EQ(groups.error().full_text(), "poisoned lock: another task failed inside");
  EXPECT_EQ(progress(), (std::vector<std::string>(
                            2, R"({"phase":"loading","current":0,"total":1})")));
}

}  // namespace
}  // namespace sorvi::analysis
