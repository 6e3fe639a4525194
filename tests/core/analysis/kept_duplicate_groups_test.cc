#include "core/analysis/kept_duplicate_groups.h"

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "base/call_stop.h"
#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/indexed_pictures.h"
#include "core/db/catalog_fixture.h"
#include "core/db/grouping_inputs.h"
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

  // Bits of four families of hashes, each 24 bits from every other: hashes a few bits
  // from one family are close at either threshold, never close to another family's.
  static constexpr std::uint64_t kFamilies[] = {0, 0xffffff, 0xffffff000000, 0xffffff0000000000};

  // A hash with detail a few random bits from one of the families; or, one time in two, a
  // random hash close to none.
  static std::string random_hash(std::mt19937& random) {
    if (random() % 2 == 0) return fmt::format("{:016x}", (std::uint64_t{random()} << 32) | random());
    std::uint64_t bits = kFamilies[random() % 4];
    for (unsigned flips = random() % 6; flips > 0; --flips) bits ^= std::uint64_t{1} << (random() % 64);
    return testing::with_detail(bits);
  }

  // A capture time seconds into one of three moments hours apart, or (one time in
  // four) alone at a later hour of its own.
  std::string random_time(std::mt19937& random) {
    const std::int64_t moment = random() % 4 == 0 ? 3 + next_ : random() % 3;
    return rfc3339_utc(1'714'557'600 + 3600 * moment + random() % 12);
  }

  // A photo of one of the moments: close or equal hashes and contents, one of the scenes
  // or no thumbnail, a camera or none, and fields that choose keepers.
  std::int64_t add_random(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.captured_at = random_time(random);
    if (pick(3) != 0) item.camera_model = "Pixel 7";
    // Few values of what decides a keeper first, so that blur and faces often decide.
    item.modified_at = rfc3339_utc(1'714'557'700 + pick(2));
    item.file_hash = pick(5) == 0 ? fmt::format("shared{}", pick(3)) : fmt::format("own{}", next_);
    item.phash = random_hash(random);
    if (pick(5) != 0) item.thumbnail_path = scenes_[static_cast<std::size_t>(pick(3) / 2)];
    item.width = 4000 - 100 * pick(2);
    item.height = 3000;
    item.file_size = 2'000'000 + 10'000 * pick(4);
    item.blur_score = 50.0 + pick(4);
    item.face_count = pick(3);
    return add(item);
  }

  std::int64_t add(const MediaItem& item) {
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
        return sql(fmt::format("UPDATE media_items SET captured_at = '{}'", random_time(random)) +
                   where);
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

  // The folder the runs are kept in between starts, as the program's data folder has it.
  std::filesystem::path runs() const { return dir_.path() / "duplicate-runs"; }

  std::unique_ptr<KeptDuplicateGroups> on_disk(std::string program = "build-1") const {
    return std::make_unique<KeptDuplicateGroups>(KeptRunsOnDisk{runs(), std::move(program)});
  }

  // The program stopped once its runs were written, and started again: what it kept in
  // memory is gone, its files stay.
  void restart(std::unique_ptr<KeptDuplicateGroups>& kept, std::string program = "build-1") const {
    kept->wait_for_writes();
    kept = on_disk(std::move(program));
  }

  // A copy of the catalogue as it is now, as a backup makes one.
  std::filesystem::path backup(const std::string& name) {
    const std::filesystem::path copy = dir_.path() / name;
    sql(fmt::format("VACUUM INTO '{}'", copy.string()));
    return copy;
  }

  // The catalogue closed, its file replaced by `copy`, and opened again.
  void replace_catalogue(const std::filesystem::path& copy) {
    shared_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(dir_.path() / (std::string("sorvi.db") + suffix));
    }
    std::filesystem::copy_file(copy, dir_.path() / "sorvi.db");
    shared_ = db::make_shared_db(open());
  }

  // The phases of progress `events` sent from the `from`th on.
  static std::vector<std::string> phases(const RecordingEventSink& events, std::size_t from) {
    std::vector<std::string> out;
    const std::vector<std::string> sent = events.payloads_of("dup-analyze-progress");
    for (std::size_t k = from; k < sent.size(); ++k) {
      const std::size_t at = sent[k].find("\"phase\":\"") + 9;
      out.push_back(sent[k].substr(at, sent[k].find('"', at) - at));
    }
    return out;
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

// Over random histories of every kind of change (faces and fields that choose keepers,
// hashes and contents and times that merge, split or leave components, new photos,
// deletions, looks), with the program stopped and started again between some of them,
// the answer is always what a fresh run gives, at two thresholds kept side by side; a
// group keeps its id while its component is taken as it was, across a start too; and
// the answers come from every mix of taken and regrouped components, also the first
// after a start.
TEST_F(KeptDuplicateGroupsTest, AlwaysAnswersWhatAFreshRunGives) {
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink kept_events;
  RecordingEventSink fresh_events;
  int all_taken = 0;
  int some_taken = 0;
  int taken_after_start = 0;
  for (unsigned round = 0; round < 6; ++round) {
    std::mt19937 random(round);
    sql("DELETE FROM media_items");
    for (int k = 0; k < 24; ++k) add_random(random);
    for (int step = 0; step < 40; ++step) {
      if (step > 0) change_randomly(random);
      std::map<std::uint32_t, std::shared_ptr<const DuplicateRun>> earlier_of;
      for (std::uint32_t threshold : {4u, 10u}) earlier_of[threshold] = kept->kept_run(threshold);
      const bool restarted = random() % 3 == 0;
      if (restarted) restart(kept);
      for (std::uint32_t threshold : {4u, 10u}) {
        SCOPED_TRACE(fmt::format("round {} step {} threshold {}{}", round, step, threshold,
                                 restarted ? " after a start" : ""));
        const std::shared_ptr<const DuplicateRun> earlier = earlier_of[threshold];
        const Result<std::vector<DuplicateGroup>> answer =
            kept->groups(kept_events, shared_, threshold);
        ASSERT_TRUE(answer) << answer.error().full_text();
        const Result<std::vector<DuplicateGroup>> fresh =
            analyze_duplicates(fresh_events, shared_, threshold);
        ASSERT_TRUE(fresh) << fresh.error().full_text();
        ASSERT_EQ(seen(*answer), seen(*fresh));

        const std::shared_ptr<const DuplicateRun> run = kept->kept_run(threshold);
        if (earlier && run->components_taken > 0) {
          ++(run->components_grouped == 0 ? all_taken : some_taken);
          if (restarted) ++taken_after_start;
        }
        // An id of the earlier run names the same group, or none.
        for (const FoundGroup& group : run->groups) {
          if (!earlier) break;
          const auto same_id = std::ranges::find(earlier->groups, group.id, &FoundGroup::id);
          if (same_id == earlier->groups.end()) continue;
          EXPECT_EQ(same_id->member_ids, group.member_ids);
          EXPECT_EQ(same_id->best_id, group.best_id);
        }
      }
    }
  }
  EXPECT_GT(all_taken, 0);
  EXPECT_GT(some_taken, 0);
  EXPECT_GT(taken_after_start, 0);
}

// Run with the program kept running between changes (false), or stopped before each
// change and started again after it (true).
class KeptAcrossStartsTest : public KeptDuplicateGroupsTest,
                             public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(RunningOrStarted, KeptAcrossStartsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "StartedAgainAfterEachChange" : "KeptRunning";
                         });

// Which changes regroup which components, on a library of moments hours apart, each of
// its own picture, and a photo alone: a component untouched keeps its groups and their
// ids. A change made while the program was stopped regroups exactly what it regroups in
// a program that kept running.
TEST_P(KeptAcrossStartsTest, RegroupsOnlyTheComponentsAChangeTouched) {
  const bool started_again = GetParam();
  std::mt19937 random(7);
  const auto shot = [&](int moment, int k) {
    MediaItem item = db::testing::photo(fmt::format("/lib/m{}-{}.jpg", moment, k));
    item.captured_at = rfc3339_utc(1'714'557'600 + 7200 * moment + k);
    item.camera_model = "Pixel 7";
    item.modified_at = item.captured_at;
    item.file_hash = fmt::format("m{}-{}", moment, k);
    item.phash = testing::with_detail(kFamilies[moment] ^ (std::uint64_t{1} << k));
    item.thumbnail_path = scenes_[static_cast<std::size_t>(moment) % scenes_.size()];
    item.blur_score = 50.0 + k;
    return item;
  };
  std::vector<std::int64_t> moment_a;
  std::vector<std::int64_t> moment_b;
  for (int k = 0; k < 5; ++k) {
    moment_a.push_back(add(shot(0, k)));
    moment_b.push_back(add(shot(1, k)));
  }
  // A third moment: two stretches of shots of one picture (so one component), cut apart
  // only by a photo of another picture whose time cannot be read.
  std::vector<std::int64_t> moment_c;
  for (int k = 0; k < 6; ++k) moment_c.push_back(add(shot(2, k)));
  MediaItem cut = shot(3, 0);
  cut.captured_at = rfc3339_utc(1'714'557'600 + 7200 * 2 + 2) + "~";
  const std::int64_t cut_id = add(cut);
  MediaItem alone = db::testing::photo("/elsewhere/alone.jpg");
  alone.captured_at = "2019-01-01T00:00:00+00:00";
  alone.phash = testing::with_detail(0x0ff00ff00ff00ff0ULL);
  alone.camera_model = "Pixel 7";
  alone.file_hash = "alone";
  const std::int64_t alone_id = add(alone);

  std::unique_ptr<KeptDuplicateGroups> kept =
      started_again ? on_disk() : std::make_unique<KeptDuplicateGroups>();
  RecordingEventSink events;
  RecordingEventSink fresh_events;
  // The ids of the groups all of whose members are among `ids`.
  const auto group_ids_in = [&](const std::vector<std::int64_t>& ids) {
    std::vector<std::string> out;
    for (const FoundGroup& group : kept->kept_run(10)->groups) {
      if (std::ranges::all_of(group.member_ids,
                              [&](std::int64_t id) { return std::ranges::find(ids, id) != ids.end(); })) {
        out.push_back(group.id);
      }
    }
    return out;
  };

  struct Case {
    std::string name;
    std::string change;
    std::size_t grouped;           // components grouped again
    const std::vector<std::int64_t>* untouched;  // a moment whose groups keep their ids
  };
  const auto in = [](const std::vector<std::int64_t>& ids) { return fmt::format("({})", fmt::join(ids, ",")); };
  const Case cases[] = {
      {"place of a shot", fmt::format("UPDATE media_items SET place_city = 'Oulu' WHERE id = {}", moment_a[0]), 0, &moment_a},
      {"protection", fmt::format("UPDATE media_items SET is_protected = 1 WHERE id = {}", moment_a[1]), 0, &moment_a},
      {"labels", fmt::format("UPDATE media_items SET scene_tags = '[]' WHERE id = {}", moment_a[2]), 0, &moment_a},
      {"faces of a photo alone", fmt::format("UPDATE media_items SET face_count = 9 WHERE id = {}", alone_id), 0, &moment_b},
      {"the same hash written again", fmt::format("UPDATE media_items SET phash = phash WHERE id = {}", moment_a[0]), 0, &moment_a},
      {"hash of a photo alone, still far from all", fmt::format("UPDATE media_items SET phash = '{}' WHERE id = {}", testing::with_detail(0x0ff00ff00ff00f0fULL), alone_id), 0, &moment_a},
      {"capture time of a photo alone", fmt::format("UPDATE media_items SET captured_at = '2020-01-01T00:00:00+00:00' WHERE id = {}", alone_id), 0, &moment_b},
      {"faces of a shot", fmt::format("UPDATE media_items SET face_count = 7 WHERE id = {}", moment_a[3]), 1, &moment_b},
      {"blur of a shot", fmt::format("UPDATE media_items SET blur_score = 99 WHERE id = {}", moment_b[1]), 1, &moment_a},
      {"looks of a moment", fmt::format("DELETE FROM look_signatures WHERE media_item_id IN {}", in(moment_a)), 1, &moment_b},
      {"a thumbnail", fmt::format("UPDATE media_items SET thumbnail_path = '{}' WHERE id = {}", scenes_[2], moment_b[4]), 1, &moment_a},
      {"a shot deleted", fmt::format("DELETE FROM media_items WHERE id = {}", moment_a[4]), 1, &moment_b},
      {"a photo alone joins a moment", fmt::format("UPDATE media_items SET captured_at = '{}' WHERE id = {}", rfc3339_utc(1'714'557'600 + 7200 + 5), alone_id), 1, &moment_a},
      {"the photo cutting two stretches of one component deleted", fmt::format("DELETE FROM media_items WHERE id = {}", cut_id), 1, &moment_a},
      {"a new shot of a moment", fmt::format("INSERT INTO media_items (file_path, file_name, media_type, file_hash, phash, captured_at, camera_model, thumbnail_path, modified_at) SELECT file_path || '.new.jpg', file_name, media_type, 'new-shot', phash, captured_at, camera_model, thumbnail_path, modified_at FROM media_items WHERE id = {}", moment_b[2]), 1, &moment_a},
      {"a shot's hash close to the other moment's", fmt::format("UPDATE media_items SET phash = '{}' WHERE id = {}", testing::with_detail(kFamilies[0]), moment_b[0]), 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settled: the looks taken again after the last change are stored.
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept->groups(events, shared_, 10));
    ASSERT_EQ(kept->kept_run(10)->components_grouped, 0u);
    const std::vector<std::string> ids_before =
        c.untouched ? group_ids_in(*c.untouched) : std::vector<std::string>{};
    if (c.untouched) {
      ASSERT_FALSE(ids_before.empty());
    }
    if (started_again) kept->wait_for_writes();
    sql(c.change);
    if (started_again) restart(kept);
    const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
    ASSERT_TRUE(answer) << answer.error().full_text();
    const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(fresh_events, shared_, 10);
    ASSERT_TRUE(fresh) << fresh.error().full_text();
    EXPECT_EQ(seen(*answer), seen(*fresh));
    EXPECT_EQ(kept->kept_run(10)->components_grouped, c.grouped);
    if (c.untouched) {
      EXPECT_EQ(group_ids_in(*c.untouched), ids_before);
    }
  }
}

// A thumbnail that could not be read is told by its file as it was: asked again with
// nothing changed, across a start too, its component is taken as it was (without
// reading the file again); once the file is made or written again, without any change
// to the catalogue, the component is grouped again and answers what a fresh run gives.
TEST_F(KeptDuplicateGroupsTest, AThumbnailThatCouldNotBeReadIsToldByItsFile) {
  const std::filesystem::path missing = dir_.path() / "missing.jpg";
  const std::filesystem::path damaged = dir_.path() / "damaged.jpg";
  std::ofstream(damaged) << "not a picture";
  struct Component {
    std::filesystem::path unread;  // the thumbnail of its first photo
    std::uint64_t family;
    std::size_t scene;
  };
  const Component components[] = {{missing, kFamilies[0], 0}, {damaged, kFamilies[3], 1}};
  for (std::size_t c = 0; c < std::size(components); ++c) {
    for (int k = 0; k < 4; ++k) {
      MediaItem item = db::testing::photo(fmt::format("/lib/{}-{}.jpg", c, k));
      item.captured_at = rfc3339_utc(1'714'557'600 + 7200 * static_cast<std::int64_t>(c) + k);
      item.camera_model = "Pixel 7";
      item.file_hash = fmt::format("own{}-{}", c, k);
      item.phash = testing::with_detail(components[c].family ^ (std::uint64_t{1} << (k + 30)));
      item.thumbnail_path =
          k == 0 ? components[c].unread.string() : scenes_[components[c].scene];
      add(item);
    }
  }
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink events;
  const auto grouped_now = [&] {
    const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
    EXPECT_TRUE(answer) << answer.error().full_text();
    const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
    EXPECT_TRUE(fresh) << fresh.error().full_text();
    if (answer && fresh) {
      EXPECT_EQ(seen(*answer), seen(*fresh));
    }
    return kept->kept_run(10)->components_grouped;
  };
  EXPECT_EQ(grouped_now(), 2u);
  EXPECT_EQ(grouped_now(), 0u);
  restart(kept);
  EXPECT_EQ(grouped_now(), 0u);

  std::filesystem::copy_file(scenes_[0], missing);
  EXPECT_EQ(grouped_now(), 1u);
  EXPECT_EQ(grouped_now(), 0u);
  // Written again in place, as a scan makes a damaged thumbnail again.
  std::filesystem::copy_file(scenes_[1], damaged, std::filesystem::copy_options::overwrite_existing);
  restart(kept);
  EXPECT_EQ(grouped_now(), 1u);
  EXPECT_EQ(grouped_now(), 0u);
}

}  // namespace
}  // namespace sorvi::analysis

namespace sorvi::analysis {
namespace {

// The first call after a start, with nothing changed while the program was stopped,
// takes every component as it was, with its groups' ids, and sends only what a taken
// run sends: no phase of grouping.
TEST_F(KeptDuplicateGroupsTest, TakesEveryComponentAfterAStart) {
  std::mt19937 random(11);
  for (int k = 0; k < 24; ++k) add_random(random);
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink events;
  // Settled: the looks the first call took from thumbnails are stored.
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept->groups(events, shared_, 10));
  const std::shared_ptr<const DuplicateRun> before = kept->kept_run(10);
  ASSERT_GT(before->groups.size(), 1u);

  restart(kept);
  const std::size_t from = events.payloads_of("dup-analyze-progress").size();
  const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
  ASSERT_TRUE(answer) << answer.error().full_text();
  EXPECT_EQ(phases(events, from), (std::vector<std::string>{"loading", "done"}));
  const std::shared_ptr<const DuplicateRun> after = kept->kept_run(10);
  EXPECT_EQ(after->components_grouped, 0u);
  EXPECT_EQ(after->components_taken, before->components.size());
  EXPECT_EQ(after->groups, before->groups);
  std::vector<std::string> ids;
  for (const DuplicateGroup& group : *answer) ids.push_back(group.id);
  std::vector<std::string> ids_before;
  for (const FoundGroup& group : before->groups) ids_before.push_back(group.id);
  EXPECT_EQ(ids, ids_before);
  const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
  ASSERT_TRUE(fresh) << fresh.error().full_text();
  EXPECT_EQ(seen(*answer), seen(*fresh));
}

// Regression: a run whose caller left while it grouped was dropped after its groupings,
// the costly part, and the next screen to ask (one the user went on to) grouped the
// same library again. Now it finishes and is kept; a caller gone before the groupings
// still stops the run.
TEST_F(KeptDuplicateGroupsTest, ARunWhoseCallerLeftWhileItGroupedIsKept) {
  // Leaves the call as the run reaches `phase`.
  class LeavingAt : public EventSink {
   public:
    explicit LeavingAt(std::string phase) : phase_(std::move(phase)) {}
    Status emit(std::string_view, std::string payload) override {
      if (payload.find(fmt::format(R"("phase":"{}")", phase_)) != std::string::npos) {
        caller.request_stop();
      }
      return {};
    }
    std::stop_source caller;

   private:
    std::string phase_;
  };
  std::mt19937 random(5);
  for (int k = 0; k < 24; ++k) add_random(random);
  const struct Case {
    const char* phase;
    bool kept;
  } cases[] = {{"exact", false}, {"near", true}, {"burst", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    KeptDuplicateGroups kept;
    LeavingAt leaving(c.phase);
    {
      const CallStopScope call(leaving.caller.get_token());
      (void)kept.groups(leaving, shared_, 10);
    }
    ASSERT_TRUE(leaving.caller.stop_requested());
    EXPECT_EQ(kept.kept_run(10) != nullptr, c.kept);

    RecordingEventSink events;
    const Result<std::vector<DuplicateGroup>> answer = kept.groups(events, shared_, 10);
    ASSERT_TRUE(answer) << answer.error().full_text();
    EXPECT_EQ(answered_from_kept(events, 0), c.kept);
    const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
    ASSERT_TRUE(fresh) << fresh.error().full_text();
    EXPECT_EQ(seen(*answer), seen(*fresh));
  }
}

// Regression: the looks the very first call took from thumbnails and kept counted as a
// change since its run, so the first start after it checked every component again.
TEST_F(KeptDuplicateGroupsTest, TheLooksTheFirstCallKeptAreNoChangeAtTheNextStart) {
  std::mt19937 random(12);
  for (int k = 0; k < 24; ++k) add_random(random);
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink events;
  ASSERT_TRUE(kept->groups(events, shared_, 10));
  const std::vector<std::string> first = phases(events, 0);
  ASSERT_NE(std::ranges::find(first, "looks"), first.end());  // it did keep looks
  const std::shared_ptr<const DuplicateRun> before = kept->kept_run(10);
  // The run names the catalogue as its own looks left it: the next start finds it
  // unchanged by the generation alone, with no look read again.
  ASSERT_TRUE(before->generation);
  {
    auto catalog = shared_->lock();
    EXPECT_EQ(before->generation, db::grouping_inputs_generation(**catalog).value());
  }

  restart(kept);
  const std::size_t from = events.payloads_of("dup-analyze-progress").size();
  const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
  ASSERT_TRUE(answer) << answer.error().full_text();
  EXPECT_EQ(phases(events, from), (std::vector<std::string>{"loading", "done"}));
  EXPECT_EQ(kept->kept_run(10)->components_grouped, 0u);
  EXPECT_EQ(kept->kept_run(10)->generation, before->generation);
  EXPECT_EQ(kept->kept_run(10)->groups, before->groups);

  // A change after it is still told, the first run's looks notwithstanding.
  restart(kept);
  const std::vector<std::int64_t> all = ids();
  sql(fmt::format("UPDATE media_items SET phash = '{}' WHERE id = {}", random_hash(random),
                  all.front()));
  const Result<std::vector<DuplicateGroup>> changed = kept->groups(events, shared_, 10);
  ASSERT_TRUE(changed) << changed.error().full_text();
  const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
  ASSERT_TRUE(fresh) << fresh.error().full_text();
  EXPECT_EQ(seen(*changed), seen(*fresh));
  EXPECT_GT(kept->kept_run(10)->components_grouped, 0u);
}

// A kept file that is not whole, or not this program's or this catalogue's, is passed
// over: the first call after the start groups every component, and answers what a
// fresh run does.
TEST_F(KeptDuplicateGroupsTest, PassesOverAKeptRunNotItsOwn) {
  const std::filesystem::path file = KeptDuplicateGroups::file_of(runs(), 10);
  const auto damaged = [&](std::uintmax_t keep, bool garble) {
    return [&file, keep, garble] {
      std::string bytes;
      {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      const std::size_t size = static_cast<std::size_t>(bytes.size() * keep / 100);
      bytes.resize(size);
      if (garble) bytes[size / 2] = static_cast<char>(bytes[size / 2] ^ 0x10);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
  };
  struct Case {
    std::string name;
    // Done while the program is stopped.
    std::function<void()> meanwhile;
    std::string program = "build-1";  // the program started again
  };
  const Case cases[] = {
      {"cut short", damaged(60, false)},
      {"garbled", damaged(100, true)},
      {"emptied", damaged(0, false)},
      {"written by another program", [] {}, "build-2"},
      // The same rows, looks and generation, as a copy of this catalogue would have them,
      // in a catalogue that is another.
      {"another catalogue in its place", [this] { sql("UPDATE catalogue_identity SET id = 'another'"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM media_items");
    std::mt19937 random(5);
    for (int k = 0; k < 24; ++k) add_random(random);
    std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
    RecordingEventSink events;
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept->groups(events, shared_, 10));
    kept->wait_for_writes();
    c.meanwhile();
    restart(kept, c.program);
    const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
    ASSERT_TRUE(answer) << answer.error().full_text();
    EXPECT_EQ(kept->kept_run(10)->components_taken, 0u);
    const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
    ASSERT_TRUE(fresh) << fresh.error().full_text();
    EXPECT_EQ(seen(*answer), seen(*fresh));
    // And the run grouped again is kept for the start after.
    restart(kept, c.program);
    ASSERT_TRUE(kept->groups(events, shared_, 10));
    EXPECT_EQ(kept->kept_run(10)->components_grouped, 0u);
  }
}

// A run cannot be kept where its folder cannot be made: the answers are the same, and
// the next start groups it all.
TEST_F(KeptDuplicateGroupsTest, AnswersWhereNothingCanBeKept) {
  std::mt19937 random(5);
  for (int k = 0; k < 24; ++k) add_random(random);
  std::ofstream(runs()) << "a file where the folder would be";
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink events;
  const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
  ASSERT_TRUE(answer) << answer.error().full_text();
  restart(kept);
  const Result<std::vector<DuplicateGroup>> again = kept->groups(events, shared_, 10);
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(kept->kept_run(10)->components_taken, 0u);
  EXPECT_EQ(seen(*again), seen(*answer));
}

// A backup put back and changed otherwise than the catalogue was since is not taken for
// the state the kept run saw: one photo added to each by one statement, once alone and
// once beside a grouped shot (grouping_inputs_test pins the generations apart).
TEST_F(KeptDuplicateGroupsTest, ABackupPutBackAndChangedOtherwiseIsGroupedAgain) {
  std::mt19937 random(3);
  for (int k = 0; k < 24; ++k) add_random(random);
  std::unique_ptr<KeptDuplicateGroups> kept = on_disk();
  RecordingEventSink events;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(kept->groups(events, shared_, 10));
  const std::filesystem::path copy = backup("backup.db");
  const std::shared_ptr<const DuplicateRun> settled = kept->kept_run(10);
  ASSERT_FALSE(settled->groups.empty());
  const std::int64_t grouped = settled->groups.front().member_ids.front();

  // One statement each: one counted change each.
  const auto add_copy_of_grouped = [&](const std::string& hash, const std::string& phash,
                                       const std::string& time) {
    sql(fmt::format("INSERT INTO media_items (file_path, file_name, media_type, file_hash, "
                    "phash, captured_at, camera_model, thumbnail_path, modified_at) SELECT "
                    "file_path || '.copy.jpg', file_name, media_type, {0}, {1}, {2}, "
                    "camera_model, thumbnail_path, modified_at FROM media_items WHERE id = {3}",
                    hash, phash, time, grouped));
  };
  add_copy_of_grouped("'alone'", fmt::format("'{}'", testing::with_detail(0x0ff00ff00ff00ff0ULL)),
                      "'2019-01-01T00:00:00+00:00'");
  ASSERT_TRUE(kept->groups(events, shared_, 10));
  kept->wait_for_writes();

  replace_catalogue(copy);
  restart(kept);
  add_copy_of_grouped("file_hash", "phash", "captured_at");
  const Result<std::vector<DuplicateGroup>> answer = kept->groups(events, shared_, 10);
  ASSERT_TRUE(answer) << answer.error().full_text();
  const Result<std::vector<DuplicateGroup>> fresh = analyze_duplicates(events, shared_, 10);
  ASSERT_TRUE(fresh) << fresh.error().full_text();
  EXPECT_EQ(seen(*answer), seen(*fresh));
  EXPECT_GT(kept->kept_run(10)->components_grouped, 0u);
}

}  // namespace
}  // namespace sorvi::analysis
