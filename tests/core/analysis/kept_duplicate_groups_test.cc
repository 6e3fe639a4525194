#include "core/analysis/kept_duplicate_groups.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/indexed_pictures.h"
#include "core/db/catalog_fixture.h"
#include "core/db/media_store.h"
#include "core/db/open_database.h"
#include "testing/scratch_dir.h"

namespace sorvi::analysis {
namespace {

// A group as both answers must agree on it; its random id aside.
struct Seen {
  std::string reason;
  std::string confidence;
  std::optional<std::int64_t> best_id;
  std::vector<std::int64_t> members;
  std::vector<std::string> captions;  // the members' items as read now

  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<DuplicateGroup>& groups) {
  std::vector<Seen> out;
  for (const DuplicateGroup& group : groups) {
    Seen& s = out.emplace_back(Seen{group.reason, group.confidence, group.best_id, {}, {}});
    for (const MediaItem& item : group.items) {
      s.members.push_back(item.id);
      s.captions.push_back(fmt::format("{} faces={} city={}", item.file_name,
                                       item.face_count.value_or(-1),
                                       item.place_city.value_or("")));
    }
  }
  return out;
}

void PrintTo(const Seen& s, std::ostream* os) {
  *os << s.reason << "/" << s.confidence << " best " << s.best_id.value_or(0) << " [";
  for (const std::string& caption : s.captions) *os << caption << "; ";
  *os << "]";
}

class KeptDuplicateGroupsTest : public ::testing::Test {
 protected:
  KeptDuplicateGroupsTest() : shared_(db::make_shared_db(open())) {
    // Three scenes: rows showing one share its thumbnail, and so look alike.
    for (int seed : {3, 4, 5}) {
      scenes_.push_back(*pictures_
                             .make(fmt::format("scene{}.jpg", seed),
                                   {"-seed", std::to_string(seed), "-size", "160x100", "plasma:"})
                             .thumbnail_path);
    }
  }

  db::CatalogDb open() {
    Result<db::CatalogDb> db = db::open_database(dir_.path() / "sorvi.db");
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  void sql(const std::string& text) {
    auto catalog = shared_->lock();
    const Status done = (*catalog)->lock()->exec(text);
    ASSERT_TRUE(done) << done.error().full_text() << "\n" << text;
  }

  std::vector<std::int64_t> ids() {
    auto catalog = shared_->lock();
    auto connection = (*catalog)->lock();
    Result<db::Statement> select = connection->query("SELECT id FROM media_items ORDER BY id");
    std::vector<std::int64_t> out;
    while (select && *select->step()) out.push_back(*select->column_int(0));
    return out;
  }

  // A hash with detail a few random bits from one of two others 24 bits apart: close
  // hashes at either threshold, some close at one only, and two families never close;
  // or, one time in two, a random hash close to none.
  static std::string random_hash(std::mt19937& random) {
    if (random() % 2 == 0) return fmt::format("{:016x}", (std::uint64_t{random()} << 32) | random());
    std::uint64_t bits = random() % 2 == 0 ? 0 : 0xffffff;
    for (unsigned flips = random() % 6; flips > 0; --flips) bits ^= std::uint64_t{1} << (random() % 64);
    return testing::with_detail(bits);
  }

  // A photo of a few seconds' burst: close or equal hashes and contents, one of the
  // scenes or no thumbnail, a camera or none, and fields that choose keepers.
  std::int64_t add_random(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    // Most within seconds of each other, some alone an hour apart.
    item.captured_at = rfc3339_utc(1'714'557'600 + (pick(2) == 0 ? 3600 * (1 + next_) : pick(12)));
    if (pick(3) != 0) item.camera_model = "Pixel 7";
    // Few values of what decides a keeper first, so that blur and faces often decide.
    item.modified_at = rfc3339_utc(1'714'557'700 + pick(2));
    item.file_hash = pick(3) == 0 ? fmt::format("shared{}", pick(3)) : fmt::format("own{}", next_);
    item.phash = random_hash(random);
    if (pick(5) != 0) item.thumbnail_path = scenes_[static_cast<std::size_t>(pick(3) / 2)];
    item.width = 4000 - 100 * pick(2);
    item.height = 3000;
    item.file_size = 2'000'000 + 10'000 * pick(4);
    item.blur_score = 50.0 + pick(4);
    item.face_count = pick(3);
    auto catalog = shared_->lock();
    return *db::upsert_media_item(**catalog, item);
  }

  // One random change of the library, of any kind, to a random row.
  void change_randomly(std::mt19937& random) {
    const std::vector<std::int64_t> all = ids();
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::int64_t id = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
    const std::string where = fmt::format(" WHERE id = {}", id);
    switch (pick(14)) {
      case 0: return sql(fmt::format("UPDATE media_items SET face_count = {}", pick(4)) + where);
      case 1: return sql(fmt::format("UPDATE media_items SET blur_score = {}", 40 + pick(30)) + where);
      case 2: return sql(fmt::format("UPDATE media_items SET width = {}", 4000 - 100 * pick(2)) + where);
      case 3: return sql(fmt::format("UPDATE media_items SET place_city = 'Town{}'", pick(3)) + where);
      case 4: return sql(fmt::format("UPDATE media_items SET is_protected = {}", pick(2)) + where);
      case 5:
        return sql(fmt::format("UPDATE media_items SET phash = '{}'", random_hash(random)) + where);
      case 6: return sql(fmt::format("UPDATE media_items SET file_hash = 'shared{}'", pick(3)) + where);
      case 7:
        return sql(fmt::format("UPDATE media_items SET captured_at = '{}'",
                               rfc3339_utc(1'714'557'600 + pick(12))) + where);
      case 8: return sql("DELETE FROM media_items" + where);
      case 9: return sql(fmt::format("DELETE FROM look_signatures WHERE media_item_id = {}", id));
      case 10:
        return sql(fmt::format("UPDATE media_items SET thumbnail_path = '{}'",
                               scenes_[static_cast<std::size_t>(pick(3))]) + where);
      case 11: return sql(fmt::format("UPDATE media_items SET camera_make = 'Make{}', software = '{}'",
                                      pick(2), pick(2) == 0 ? "Adobe Photoshop" : "") + where);
      case 12:
        return sql(fmt::format("UPDATE media_items SET aesthetic_score = {}, gps_lat = {}",
                               pick(10), pick(90)) + where);
      default: (void)add_random(random); return;
    }
  }

  // Whether the last call of `events` answered from a kept run: it sent no phase of a run.
  static bool answered_from_kept(const RecordingEventSink& events, std::size_t from) {
    const std::vector<std::string> sent = events.payloads_of("dup-analyze-progress");
    return std::none_of(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(),
                        [](const std::string& p) { return p.find("exact") != std::string::npos; });
  }

  sorvi::testing::ScratchDir dir_;
  db::SharedDb shared_;
  testing::IndexedPictures pictures_;
  std::vector<std::string> scenes_;
  int next_ = 0;
};

// Over random histories of every kind of change, the kept answer is always what a fresh
// run gives, at two thresholds kept side by side; and the changes that touch nothing
// the groupings read are answered from what was kept.
TEST_F(KeptDuplicateGroupsTest, AlwaysAnswersWhatAFreshRunGives) {
  KeptDuplicateGroups kept;
  RecordingEventSink kept_events;
  RecordingEventSink fresh_events;
  int answered_kept = 0;
  for (unsigned round = 0; round < 6; ++round) {
    std::mt19937 random(round);
    sql("DELETE FROM media_items");
    for (int k = 0; k < 18; ++k) add_random(random);
    for (int step = 0; step < 40; ++step) {
      if (step > 0) change_randomly(random);
      for (std::uint32_t threshold : {4u, 10u}) {
        SCOPED_TRACE(fmt::format("round {} step {} threshold {}", round, step, threshold));
        const std::size_t before = kept_events.payloads_of("dup-analyze-progress").size();
        const Result<std::vector<DuplicateGroup>> answer =
            kept.groups(kept_events, shared_, threshold);
        ASSERT_TRUE(answer) << answer.error().full_text();
        if (answered_from_kept(kept_events, before)) ++answered_kept;
        const Result<std::vector<DuplicateGroup>> fresh =
            analyze_duplicates(fresh_events, shared_, threshold);
        ASSERT_TRUE(fresh) << fresh.error().full_text();
        ASSERT_EQ(seen(*answer), seen(*fresh));
      }
    }
  }
  EXPECT_GT(answered_kept, 0);
}

// Which changes a kept run outlives, on a library of one burst with copies and edits.
TEST_F(KeptDuplicateGroupsTest, OutlivesOnlyChangesTheGroupingsDoNotRead) {
  std::mt19937 random(7);
  std::vector<std::int64_t> made;
  for (int k = 0; k < 12; ++k) made.push_back(add_random(random));
  MediaItem alone = db::testing::photo("/elsewhere/alone.jpg");
  alone.captured_at = "2019-01-01T00:00:00+00:00";
  alone.phash = testing::with_detail(0x00ff00ff00ff00ffULL ^ 0x0f0f0f0f0f0f0f0fULL);
  alone.file_hash = "alone";
  const std::int64_t alone_id = [&] {
    auto catalog = shared_->lock();
    return *db::upsert_media_item(**catalog, alone);
  }();
  KeptDuplicateGroups kept;
  RecordingEventSink events;
  // The first run takes the looks from thumbnails (and so is not kept), the second reads
  // them as stored.
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept.groups(events, shared_, 10));
  const Result<std::vector<DuplicateGroup>> groups = kept.groups(events, shared_, 10);
  ASSERT_TRUE(groups);
  ASSERT_FALSE(groups->empty());
  const std::int64_t member = groups->front().items.front().id;
  std::vector<std::int64_t> members;
  for (const MediaItem& item : groups->front().items) members.push_back(item.id);

  struct Case {
    std::string name;
    std::string change;
    bool kept;
  };
  const Case cases[] = {
      {"place of a member", fmt::format("UPDATE media_items SET place_city = 'Oulu' WHERE id = {}", member), true},
      {"protection", fmt::format("UPDATE media_items SET is_protected = 1 WHERE id = {}", member), true},
      {"labels", fmt::format("UPDATE media_items SET scene_tags = '[]' WHERE id = {}", member), true},
      {"faces of a row compared with none", fmt::format("UPDATE media_items SET face_count = 9 WHERE id = {}", alone_id), true},
      {"the same hash written again", fmt::format("UPDATE media_items SET phash = phash WHERE id = {}", member), true},
      {"faces of a member", fmt::format("UPDATE media_items SET face_count = 7 WHERE id = {}", member), false},
      {"blur of a member", fmt::format("UPDATE media_items SET blur_score = 99 WHERE id = {}", member), false},
      {"hash of a row compared with none", fmt::format("UPDATE media_items SET phash = '{}' WHERE id = {}", testing::with_detail(0), alone_id), false},
      {"capture time", fmt::format("UPDATE media_items SET captured_at = '2020-01-01T00:00:00+00:00' WHERE id = {}", alone_id), false},
      {"a look", fmt::format("DELETE FROM look_signatures WHERE media_item_id IN ({})", fmt::join(members, ",")), false},
      {"a deletion", fmt::format("DELETE FROM media_items WHERE id = {}", made.back()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settled: the looks taken again after the last change are stored.
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept.groups(events, shared_, 10));
    sql(c.change);
    const std::size_t before = events.payloads_of("dup-analyze-progress").size();
    const Result<std::vector<DuplicateGroup>> answer = kept.groups(events, shared_, 10);
    ASSERT_TRUE(answer) << answer.error().full_text();
    EXPECT_EQ(answered_from_kept(events, before), c.kept);
  }
}

}  // namespace
}  // namespace sorvi::analysis
