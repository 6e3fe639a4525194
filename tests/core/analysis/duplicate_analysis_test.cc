#include "core/analysis/duplicate_analysis.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/db/catalog_fixture.h"
#include "core/db/media_store.h"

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

  // A photo shot `second` seconds after 10:00, with a content hash and a difference hash.
  MediaItem shot(int second, std::string file_hash, std::uint64_t phash) {
    MediaItem item = photo(fmt::format("/lib/{}-{}.jpg", second, next_++));
    item.captured_at = fmt::format("2024-05-01T10:00:{:02}+00:00", second);
    item.file_hash = std::move(file_hash);
    item.phash = fmt::format("{:016x}", phash);
    return item;
  }

  std::vector<std::string> progress() const {
    return events_.payloads_of("dup-analyze-progress");
  }

  sorvi::testing::ScratchDir dir_;
  db::SharedDb shared_;
  RecordingEventSink events_;
  int next_ = 0;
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

TEST_F(AnalyzeDuplicates, ListsExactThenNearThenBurstGroups) {
  // Two copies of one photo, and a burst of three alike shots.
  MediaItem copy = shot(0, "same", 0x0);
  const std::int64_t first = add(copy);
  copy.file_path = "/lib/copy.jpg";
  copy.blur_score = 20;
  const std::int64_t second = add(copy);
  for (int s : {30, 31, 32}) add(shot(s, fmt::format("burst{}", s), 0xffff'0000'0000'0000 + s));

  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, 10);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 4u);
  const DuplicateGroup& exact = (*groups)[0];
  EXPECT_EQ(exact.reason, "exact_duplicate");
  ASSERT_EQ(exact.items.size(), 2u);
  EXPECT_EQ(exact.best_id, second);  // the sharper copy
  EXPECT_EQ(exact.items[1].file_path, "/lib/copy.jpg");  // full items, as loaded
  EXPECT_EQ(exact.items[0].id, first);
  EXPECT_EQ(exact.id.size(), 36u);

  // Near groups come in the order of their first row: the newest first.
  const DuplicateGroup& near_burst = (*groups)[1];
  const DuplicateGroup& near_same = (*groups)[2];
  EXPECT_EQ(near_same.reason, "near_duplicate");
  EXPECT_EQ(near_same.items, exact.items);
  EXPECT_NE(near_same.id, exact.id);
  EXPECT_EQ(near_burst.reason, "near_duplicate");
  EXPECT_EQ(near_burst.items.size(), 3u);
  const DuplicateGroup& burst = (*groups)[3];
  EXPECT_EQ(burst.reason, "burst");
  ASSERT_EQ(burst.items.size(), 3u);
  EXPECT_EQ(burst.items.front().captured_at, "2024-05-01T10:00:30+00:00");  // time order

  EXPECT_EQ(progress(), (std::vector<std::string>{
                            R"({"phase":"loading","current":0,"total":1})",
                            R"({"phase":"exact","current":0,"total":5})",
                            R"({"phase":"near","current":1,"total":5})",
                            R"({"phase":"burst","current":3,"total":5})",
                            R"({"phase":"done","current":4,"total":5})",
                        }));
}

TEST_F(AnalyzeDuplicates, TheLargestThresholdDoesNotWrapTheBurstLimit) {
  // Unalike shots a second apart: a burst only when every distance is within the limit.
  for (std::uint64_t hash : {0x0ull, ~0x0ull, 0xf0f0'f0f0'f0f0'f0f0ull}) {
    add(shot(static_cast<int>(next_), fmt::format("h{}", hash), hash));
  }
  const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
  const Result<std::vector<DuplicateGroup>> groups = analyze_duplicates(events_, shared_, largest);
  ASSERT_TRUE(groups) << groups.error().full_text();
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].reason, "near_duplicate");
  EXPECT_EQ((*groups)[1].reason, "burst");
  EXPECT_EQ((*groups)[1].items.size(), 3u);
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
