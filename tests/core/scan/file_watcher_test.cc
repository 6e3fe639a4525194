#include "core/db/open_database.h"
#include "core/scan/file_watcher.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/time_text.h"
#include "core/db/library_roots.h"
#include "core/db/settings.h"
#include "core/db/media_edits.h"
#include "core/scan/file_system_view.h"
#include "core/scan/library_turn.h"
#include "core/scan/media_indexer.h"
#include "core/scan/media_reading.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_job.h"
#include "core/scan/watch_batch.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::has_row;
using testing::row_of;
using testing::write_file;

// The watcher works on its own catalogue handle beside the test's connection, as the
// commands' handle does beside a scan.
class FileWatcherTest : public testing::CatalogTest {
 protected:
  FileWatcherTest() {
    Result<db::CatalogDb> shared = db::open_database(dir_ / "sorvi.db");
    if (!shared) throw std::runtime_error(shared.error().full_text());
    shared_ = db::make_shared_db(std::move(*shared));
    fs::create_directories(root_);
  }

  void add_root(const fs::path& root) { ASSERT_TRUE(db::add_library_root(db_, root.string())); }

  std::unique_ptr<FileWatcher> start(
      std::chrono::milliseconds settle = std::chrono::milliseconds(300),
      std::chrono::seconds gone_rows_wait = kGoneRowsWait) {
    return std::make_unique<FileWatcher>(
        events_, shared_, dir_ / "thumbs",
        WatcherOptions{.settle_time = settle, .gone_rows_wait = gone_rows_wait});
  }

  // Every path listed by the "library-files-changed" events so far, and how many
  // events there were.
  std::set<std::string> changed_paths(std::size_t* event_count = nullptr) const {
    std::set<std::string> paths;
    std::size_t count = 0;
    for (const std::string& text : events_->payloads_of("library-files-changed")) {
      ++count;
      const Json payload = Json::parse(text);
      EXPECT_EQ(payload.size(), 1u) << text;
      for (const Json& p : payload["paths"]) paths.insert(p.get<std::string>());
    }
    if (event_count) *event_count = count;
    return paths;
  }

  // Waits until the events have listed every one of `paths`.
  bool listed(std::initializer_list<fs::path> paths) {
    return testing::wait_until(*events_, [&](const std::vector<RecordedEvent>&) {
      const std::set<std::string> seen = changed_paths();
      return std::all_of(paths.begin(), paths.end(),
                         [&](const fs::path& p) { return seen.contains(p.string()); });
    });
  }

  // Runs `change` and waits for the batch it makes to be reported.
  void settle(const std::function<void()>& change) {
    std::size_t before = 0;
    changed_paths(&before);
    change();
    ASSERT_TRUE(testing::wait_until(*events_, [&](const std::vector<RecordedEvent>&) {
      std::size_t now = 0;
      changed_paths(&now);
      return now > before;
    }));
  }

  // A user tag on the row, as the user would give it.
  void tag(std::int64_t id) {
    sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({}, 'sorvi_user', "
                    "'keep')",
                    id));
  }
  std::string tags_of(std::int64_t id) {
    return scalar(fmt::format("SELECT COUNT(*) FROM tags WHERE media_id = {}", id));
  }

  const fs::path root_ = dir_ / "library";
  db::SharedDb shared_;
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
};

TEST_F(FileWatcherTest, RowsFollowFilesCreatedChangedRenamedAndDeleted) {
  add_root(root_);
  const auto watcher = start();

  const fs::path photo = testing::make_plain_jpeg(root_ / "a.jpg", "red");
  write_file(root_ / "a.xmp", "<x:xmpmeta/>");
  ASSERT_TRUE(listed({photo, root_ / "a.xmp"}));
  const MediaItem first = row_of(db_, photo);
  EXPECT_TRUE(first.thumbnail_path);
  EXPECT_FALSE(has_row(db_, root_ / "a.xmp"));  // listed, never indexed

  testing::make_plain_jpeg(photo, "blue", "40x30");
  testing::set_file_time(photo, unix_now() + 100);
  ASSERT_TRUE(testing::wait_until(
      *events_, [&](const std::vector<RecordedEvent>&) { return row_of(db_, photo).width == 40; }));
  EXPECT_NE(row_of(db_, photo).file_hash, first.file_hash);

  // Renamed: the row follows the file with what the user gave it, and its thumbnail
  // follows under the new name.
  tag(first.id);
  const fs::path renamed = root_ / "b.jpg";
  fs::rename(photo, renamed);
  ASSERT_TRUE(listed({renamed}));
  const MediaItem moved = row_of(db_, renamed);
  EXPECT_EQ(moved.id, first.id);
  EXPECT_EQ(moved.file_name, "b.jpg");
  EXPECT_FALSE(has_row(db_, photo));
  EXPECT_EQ(tags_of(first.id), "1");
  ASSERT_TRUE(moved.thumbnail_path);
  EXPECT_NE(moved.thumbnail_path, first.thumbnail_path);
  EXPECT_TRUE(fs::exists(*moved.thumbnail_path));

  // Deleted: the row goes, with its tags.
  settle([&] { fs::remove(renamed); });
  EXPECT_FALSE(has_row(db_, renamed));
  EXPECT_EQ(tags_of(first.id), "0");
}

// Renamed twice before the burst settled (a name corrected again, two files swapped
// through a temporary name), a file lost its tags: its middle name no longer existed.
TEST_F(FileWatcherTest, RenamesInARowFollowEachFileToItsLastName) {
  add_root(root_);
  const fs::path typo = testing::make_plain_jpeg(root_ / "typo.jpg", "red");
  const fs::path a = testing::make_plain_jpeg(root_ / "a.jpg", "green");
  const fs::path b = testing::make_plain_jpeg(root_ / "b.jpg", "blue", "40x30");
  const fs::path in_folder = testing::make_plain_jpeg(root_ / "trip" / "c.jpg", "red");
  std::map<std::string, MediaItem> before;
  for (const fs::path& p : {typo, a, b, in_folder}) {
    ASSERT_TRUE(index_media_file(db_, p, dir_ / "thumbs"));
    before[p.filename().string()] = row_of(db_, p);
    tag(before[p.filename().string()].id);
  }
  const auto watcher = start();

  const fs::path fixed = root_ / "fixed.jpg";
  const fs::path moved = root_ / "2024 trip" / "c.jpg";
  settle([&] {
    fs::rename(typo, root_ / "tpyo.jpg");
    fs::rename(root_ / "tpyo.jpg", fixed);
    fs::rename(a, root_ / ".swap.tmp");
    fs::rename(b, a);
    fs::rename(root_ / ".swap.tmp", b);
    fs::rename(root_ / "trip", root_ / "trp");
    fs::rename(root_ / "trp", root_ / "2024 trip");
  });
  const struct {
    fs::path now;
    const char* was;
  } cases[] = {{fixed, "typo.jpg"}, {b, "a.jpg"}, {a, "b.jpg"}, {moved, "c.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const MediaItem row = row_of(db_, c.now);
    EXPECT_EQ(row.id, before[c.was].id);
    EXPECT_EQ(row.file_hash, before[c.was].file_hash);
    EXPECT_EQ(row.file_name, c.now.filename().string());
    EXPECT_EQ(tags_of(row.id), "1");
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "4");
}

// With the home folder as a library folder, the watcher catalogued each new thumbnail,
// then that thumbnail's thumbnail, without end.
TEST_F(FileWatcherTest, TheDataFolderIsNeverWatched) {
  const fs::path home = dir_ / "home";
  const fs::path data = home / ".local" / "share" / "com.sorvi.app";
  fs::create_directories(data / "thumbs");
  add_root(home);
  const FileWatcher watcher(events_, shared_, data / "thumbs",
                            WatcherOptions{.settle_time = std::chrono::milliseconds(300),
                                           .data_folder = DataFolder(data)});
  const fs::path first = testing::make_plain_jpeg(home / "Pictures" / "a.jpg", "red");
  ASSERT_TRUE(listed({first}));
  // Its thumbnail is written now; a later change shows that it never came back.
  write_file(data / "launch-error.log", "x");
  const fs::path second = testing::make_plain_jpeg(home / "Pictures" / "b.jpg", "blue");
  ASSERT_TRUE(listed({second}));
  EXPECT_FALSE(fs::is_empty(data / "thumbs"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "2");
  for (const std::string& path : changed_paths()) {
    EXPECT_FALSE(path.starts_with(data.string())) << path;
  }
}

TEST_F(FileWatcherTest, FoldersMovedWithinTheLibraryTakeTheirRowsAlong) {
  add_root(root_);
  const fs::path inside = testing::make_plain_jpeg(root_ / "trip" / "day 1" / "a.jpg", "red");
  const fs::path sibling = testing::make_plain_jpeg(root_ / "trip2" / "b.jpg", "red");
  ASSERT_TRUE(index_media_file(db_, inside, dir_ / "thumbs"));
  ASSERT_TRUE(index_media_file(db_, sibling, dir_ / "thumbs"));
  const std::int64_t id = row_of(db_, inside).id;
  tag(id);
  const auto watcher = start();

  // The new folder is watched once its creation is seen; a rename into it before then
  // would look like a folder moved out and another moved in.
  fs::create_directories(root_ / "2024");
  ASSERT_TRUE(listed({root_ / "2024"}));
  const fs::path moved = root_ / "2024" / "trip" / "day 1" / "a.jpg";
  fs::rename(root_ / "trip", root_ / "2024" / "trip");
  ASSERT_TRUE(listed({moved}));
  EXPECT_EQ(row_of(db_, moved).id, id);
  EXPECT_EQ(tags_of(id), "1");
  EXPECT_FALSE(has_row(db_, inside));
  EXPECT_TRUE(has_row(db_, sibling));

  // Moved out of the library: its rows go.
  testing::ScratchDir outside;
  settle([&] { fs::rename(root_ / "2024", outside / "2024"); });
  EXPECT_FALSE(has_row(db_, moved));
  EXPECT_EQ(tags_of(id), "0");
  EXPECT_TRUE(has_row(db_, sibling));
}

// Regression: a renamed photo was read again, which put back the capture kind indexing
// gives over the one the user chose, and held the catalogue while every photo of a
// renamed folder was decoded anew.
TEST_F(FileWatcherTest, RenamedFilesKeepWhatTheyWereGivenAndAreNotReadAgain) {
  add_root(root_);
  const fs::path chosen = testing::make_plain_jpeg(root_ / "trip" / "chosen.jpg", "red");
  const fs::path analysed = testing::make_plain_jpeg(root_ / "trip" / "analysed.jpg", "blue");
  for (const fs::path& p : {chosen, analysed}) {
    ASSERT_TRUE(index_media_file(db_, p, dir_ / "thumbs"));
  }
  const MediaItem before = row_of(db_, chosen);
  ASSERT_TRUE(db::update_capture_kind(db_, before.id, "reference"));
  sql(fmt::format("UPDATE media_items SET capture_kind = 'document' WHERE file_name = '{}'",
                  analysed.filename().string()));
  // A score that only reading the picture again would replace.
  sql("UPDATE media_items SET blur_score = 12.5");
  const auto watcher = start();

  const fs::path renamed = root_ / "tour" / "picked.jpg";
  settle([&] {
    fs::rename(chosen, root_ / "trip" / "picked.jpg");
    fs::rename(root_ / "trip", root_ / "tour");
  });
  const struct {
    fs::path now;
    const char* kind;
  } cases[] = {{renamed, "reference"}, {root_ / "tour" / "analysed.jpg", "document"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const MediaItem row = row_of(db_, c.now);
    EXPECT_EQ(row.capture_kind, c.kind);
    EXPECT_EQ(row.blur_score, 12.5);
    ASSERT_TRUE(row.thumbnail_path);
    EXPECT_EQ(*row.thumbnail_path,
              thumbnail_path_for(c.now, row.media_type, dir_ / "thumbs").string());
    EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  }
  EXPECT_EQ(row_of(db_, renamed).id, before.id);
  EXPECT_FALSE(fs::exists(*before.thumbnail_path));
}

// Regression: a photo moved across drives, or by a program that copies and deletes,
// reached the watcher as a new file and a deleted one, and lost its tags to a new row.
TEST_F(FileWatcherTest, AFileMovedByACopyAndADeleteKeepsItsRow) {
  add_root(root_);
  const fs::path a = testing::make_plain_jpeg(root_ / "a.jpg", "red");
  const fs::path b = testing::make_plain_jpeg(root_ / "b.jpg", "blue");
  testing::set_file_time(b, 1714558830);
  for (const fs::path& p : {a, b}) ASSERT_TRUE(index_media_file(db_, p, dir_ / "thumbs"));
  const std::int64_t a_id = row_of(db_, a).id;
  const std::int64_t b_id = row_of(db_, b).id;
  tag(a_id);
  tag(b_id);
  const auto watcher = start(std::chrono::milliseconds(300), std::chrono::seconds(1));
  fs::create_directories(root_ / "sorted");
  ASSERT_TRUE(listed({root_ / "sorted"}));

  // In one burst.
  const fs::path a_copy = root_ / "sorted" / "a.jpg";
  settle([&] {
    fs::copy_file(a, a_copy);
    fs::remove(a);
  });
  EXPECT_EQ(row_of(db_, a_copy).id, a_id);
  EXPECT_EQ(tags_of(a_id), "1");
  EXPECT_FALSE(has_row(db_, a));

  // The copy indexed first, on its own, keeping the file's time as a move does; the
  // deletion after. Until its wait is over the row cannot tell this from a copy whose
  // original was deleted and that is about to come back: then it takes the copy's place,
  // with no change to set the watcher off.
  const fs::path b_copy = root_ / "sorted" / "b.jpg";
  fs::copy_file(b, b_copy);
  testing::set_file_time(b_copy, 1714558830);
  ASSERT_TRUE(testing::wait_until(*events_, [&](const std::vector<RecordedEvent>&) {
    return has_row(db_, b_copy) && row_of(db_, b_copy).thumbnail_path.has_value();
  }));
  settle([&] { fs::remove(b); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (row_of(db_, b_copy).id != b_id && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(row_of(db_, b_copy).id, b_id);
  EXPECT_EQ(tags_of(b_id), "1");
  // The copy's own row gave way.
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM (SELECT id FROM media_items ORDER BY id)"),
            fmt::format("{},{}", a_id, b_id));
}

TEST_F(FileWatcherTest, AFileSavedOverThroughATemporaryFileKeepsItsRow) {
  add_root(root_);
  const auto watcher = start();
  const fs::path photo = testing::make_plain_jpeg(root_ / "a.jpg", "red");
  ASSERT_TRUE(listed({photo}));
  const std::int64_t id = row_of(db_, photo).id;
  tag(id);
  testing::ScratchDir elsewhere;
  const fs::path edited = testing::make_plain_jpeg(elsewhere / "edited.jpg", "blue", "40x30");
  const fs::path temporary = root_ / ".a.jpg.tmp";
  settle([&] {
    fs::copy_file(edited, temporary);
    fs::rename(temporary, photo);
  });
  ASSERT_TRUE(testing::wait_until(
      *events_, [&](const std::vector<RecordedEvent>&) { return row_of(db_, photo).width == 40; }));
  EXPECT_EQ(row_of(db_, photo).id, id);
  EXPECT_EQ(tags_of(id), "1");
}

// An unmounted drive must not empty the catalogue: with its library root gone, nothing
// below it loses its row, however its files are reported.
TEST_F(FileWatcherTest, NothingIsRemovedWhileTheRootItselfIsMissing) {
  add_root(root_);
  const auto watcher = start();
  const fs::path photo = testing::make_plain_jpeg(root_ / "sub" / "a.jpg", "red");
  ASSERT_TRUE(listed({photo}));
  settle([&] { fs::remove_all(root_); });
  EXPECT_TRUE(has_row(db_, photo));
}

TEST_F(FileWatcherTest, FoldersMovedInAreWatchedAndTheirFilesIndexed) {
  add_root(root_);
  const auto watcher = start();
  testing::ScratchDir outside;
  testing::make_plain_jpeg(outside / "trip" / "x.jpg", "red");
  fs::rename(outside / "trip", root_ / "trip");
  const fs::path moved = root_ / "trip" / "x.jpg";
  ASSERT_TRUE(listed({root_ / "trip", moved}));
  EXPECT_TRUE(has_row(db_, moved));
  EXPECT_FALSE(has_row(db_, root_ / "trip"));

  // Files written later into the new folder are seen too.
  const fs::path later = testing::make_plain_jpeg(root_ / "trip" / "deeper" / "y.jpg", "green");
  ASSERT_TRUE(listed({later}));
  EXPECT_TRUE(has_row(db_, later));
}

TEST_F(FileWatcherTest, PausedFoldersAreLeftAlone) {
  add_root(root_);
  db::AppSettings settings = db::default_settings();
  settings.paused_library_roots = {" " + (root_ / "trip").string() + " "};
  ASSERT_TRUE(db::store_settings(db_, settings));
  const auto watcher = start();

  const fs::path paused = testing::make_plain_jpeg(root_ / "trip" / "a.jpg", "red");
  const fs::path sibling = testing::make_plain_jpeg(root_ / "trip2" / "b.jpg", "red");
  ASSERT_TRUE(listed({paused, sibling}));
  EXPECT_FALSE(has_row(db_, paused));
  EXPECT_TRUE(has_row(db_, sibling));
}

TEST_F(FileWatcherTest, ABurstOfChangesIsOneBatch) {
  add_root(root_);
  const auto watcher = start(std::chrono::milliseconds(1500));
  std::vector<fs::path> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back(root_ / (std::to_string(i) + ".jpg"));
    write_file(files.back(), "");
  }
  ASSERT_TRUE(listed({files.front(), files.back()}));
  std::size_t events = 0;
  EXPECT_EQ(changed_paths(&events).size(), 20u);
  EXPECT_EQ(events, 1u);
}

// The watcher held the catalogue's lock for its whole batch while it hashed, decoded and
// made thumbnails: a card of photos copied in froze every screen, a tag given meanwhile
// included, until the last photo was read.
TEST_F(FileWatcherTest, ABatchReadsItsFilesWithTheCatalogueFree) {
  add_root(root_);
  // A probe held until the test lets it go, as a slow video would hold it.
  const fs::path started = dir_ / "probe-started";
  const fs::path gate = dir_ / "probe-gate";
  const fs::path probe = dir_ / "held-ffprobe";
  write_file(probe, fmt::format("#!/bin/sh\ntouch '{}'\nwhile [ ! -e '{}' ]; do sleep 0.05; done\n"
                                "exec ffprobe \"$@\"\n",
                                started.string(), gate.string()));
  fs::permissions(probe, fs::perms::owner_all);
  const auto watcher = std::make_unique<FileWatcher>(
      events_, shared_, dir_ / "thumbs",
      WatcherOptions{.settle_time = std::chrono::milliseconds(300),
                     .video_tools = {.ffprobe = probe.string()}});
  testing::make_plain_jpeg(root_ / "a.jpg", "red");
  write_file(root_ / "clip.mp4", "not really a video");
  // A guard against a hang, not a measurement.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(started));
  std::future<bool> held = std::async(std::launch::async, [&] {
    auto catalog = shared_->lock();
    return catalog.has_value() &&
           db::add_library_root(**catalog, (dir_ / "elsewhere").string()).has_value();
  });
  const bool free = held.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  write_file(gate, "");
  EXPECT_TRUE(free) << "the catalogue's lock was held while a file was read";
  EXPECT_TRUE(held.get());
  ASSERT_TRUE(listed({root_ / "a.jpg", root_ / "clip.mp4"}));
  EXPECT_TRUE(has_row(db_, root_ / "a.jpg"));
  EXPECT_TRUE(has_row(db_, root_ / "clip.mp4"));
}

// Regression: a batch renamed rows while a scan was carrying them by content, from
// rows each had read before the other wrote: a folder renamed into another took the
// rows the scan had just carried into it to paths with no file. A scan's stretch reads
// and settles in one turn at the library; the batch waits for it to end.
TEST_F(FileWatcherTest, ABatchWaitsForTheStretchOfAScanUnderWay) {
  add_root(root_);
  const fs::path before = testing::make_plain_jpeg(root_ / "a" / "p.jpg", "red");
  ASSERT_TRUE(index_media_file(db_, before, dir_ / "thumbs"));
  const std::int64_t id = row_of(db_, before).id;
  std::promise<void> settling;
  const auto watcher = std::make_unique<FileWatcher>(
      events_, shared_, dir_ / "thumbs",
      WatcherOptions{.settle_time = std::chrono::milliseconds(300),
                     .on_settle = [&] { settling.set_value(); }});
  std::optional<LibraryTurn> stretch;
  {
    Result<LibraryTurn> turn = LibraryTurn::for_scan(dir_ / "sorvi.db");
    ASSERT_TRUE(turn) << turn.error().full_text();
    stretch.emplace(std::move(*turn));
  }
  fs::rename(root_ / "a", root_ / "b");
  settling.get_future().wait();
  // Well past the settle time: a batch that did not wait would have moved the row.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(row_of(db_, before).id, id) << "the batch wrote during a scan's stretch";
  stretch.reset();
  ASSERT_TRUE(listed({root_ / "b"}));
  EXPECT_EQ(row_of(db_, root_ / "b" / "p.jpg").id, id);
  EXPECT_FALSE(has_row(db_, before));
}

// Tells a scan that no path its walk no longer finds can be examined, so it settles no
// row and goes on from the rows it read; at its first question (within the stretch in
// which the scan reads the rows) it has `between` run once that stretch is over and
// before the scan's next one begins, holding the library alone as the watcher's turn
// does. The queue is taken at once, so the scan cannot start its next stretch first.
class ActsBetweenStretches final : public FileSystemView {
 public:
  ActsBetweenStretches(fs::path catalogue, std::function<void()> between)
      : catalogue_(std::move(catalogue)), between_(std::move(between)) {}

  EntryState entry_at(const std::string&) const override {
    std::call_once(started_, [this] {
      using Lock = system::FileLock;
      Result<Lock> queue =
          Lock::wait(catalogue_.parent_path() / kLibraryQueueFileName, Lock::Mode::kAlone);
      if (!queue) return;
      acted_ = std::async(std::launch::async, [this, queue = std::move(*queue)]() mutable {
        // Let go when this ends: the task's state keeps what it captured for longer.
        const Lock held = std::move(queue);
        const Result<Lock> library =
            Lock::wait(catalogue_.parent_path() / kLibraryTurnFileName, Lock::Mode::kAlone);
        if (!library) return false;
        between_();
        return true;
      });
    });
    return EntryState::kUnknown;
  }
  std::optional<std::uint64_t> folder_device(const std::string&) const override {
    return std::nullopt;
  }
  bool folder_is_empty(const std::string&) const override { return false; }

  // Whether `between` ran.
  bool acted() const { return acted_.valid() && acted_.get(); }

 private:
  const fs::path catalogue_;
  const std::function<void()> between_;
  mutable std::once_flag started_;
  mutable std::future<bool> acted_;
};

// A scan reads the rows in one stretch and seeds and writes them in later ones, from
// what it read: the watcher's commits in between (here the rename of a photo the scan
// listed under its new name, with no row there when it read them) are not read again.
// Its writes go by path, onto the row the watcher moved there, which keeps its id and
// what it holds; no second row is made.
TEST_F(FileWatcherTest, AScanWritesOntoTheRowAWatcherMovedAfterTheScanReadTheRows) {
  add_root(root_);
  const fs::path thumbs = dir_ / "thumbs";
  const fs::path kept = testing::make_plain_jpeg(root_ / "kept.jpg", "blue");
  const fs::path before = testing::make_plain_jpeg(root_ / "a.jpg", "red");
  ASSERT_TRUE(index_media_file(db_, kept, thumbs));
  ASSERT_TRUE(index_media_file(db_, before, thumbs));
  const std::int64_t id = row_of(db_, before).id;
  tag(id);
  const fs::path after = root_ / "b" / "a.jpg";
  fs::create_directories(after.parent_path());
  fs::rename(before, after);
  const ActsBetweenStretches files(dir_ / "sorvi.db", [&] {
    auto catalog = shared_->lock();
    ASSERT_TRUE(catalog);
    (void)apply_watch_moves(**catalog,
                            WatchBatch{.paths = {before.string(), after.string()},
                                       .moves = {{before.string(), after.string()}}},
                            thumbs);
  });
  const std::vector<std::string> roots = {root_.string()};
  RecordingEventSink scan_events;
  const Result<ScanOutcome> scanned = run_library_scan(
      db_, roots, thumbs, scan_events, "s", ScanOptions{.workers = 2, .file_system = &files});
  ASSERT_TRUE(scanned) << scanned.error().full_text();
  ASSERT_TRUE(files.acted());
  const MediaItem row = row_of(db_, after);
  EXPECT_EQ(row.id, id);
  EXPECT_EQ(tags_of(id), "1");
  EXPECT_EQ(row.file_hash, testing::sha256sum(after));
  EXPECT_FALSE(has_row(db_, before));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "2");
}

// Two photos' names swapped through a temporary name, and a scan before the watcher's
// batch: the scan carries each row to its photo's new name, and the batch leaves the
// rows where the scan put them instead of replaying the renames from rows that are no
// longer the renamed files'. (Replayed, the rows went back onto each other's pictures;
// here the batch's own settling tells the swap again and puts them right, but other
// changes in the same batch can keep it from telling.)
TEST_F(FileWatcherTest, RenamesAScanFollowedBeforeTheBatchAreNotUndone) {
  add_root(root_);
  const fs::path thumbs = dir_ / "thumbs";
  const fs::path first = testing::make_plain_jpeg(root_ / "first.jpg", "red");
  const fs::path second = testing::make_plain_jpeg(root_ / "second.jpg", "blue", "48x32");
  ASSERT_TRUE(index_media_file(db_, first, thumbs));
  ASSERT_TRUE(index_media_file(db_, second, thumbs));
  const std::int64_t first_id = row_of(db_, first).id;
  const std::int64_t second_id = row_of(db_, second).id;
  std::promise<void> swapped;
  std::once_flag scanned;
  // The scan runs once the swap is done, while the batch settles.
  const auto watcher = std::make_unique<FileWatcher>(
      events_, shared_, thumbs,
      WatcherOptions{.settle_time = std::chrono::milliseconds(300), .on_settle = [&] {
                       std::call_once(scanned, [&] {
                         swapped.get_future().wait();
                         const std::vector<std::string> roots = {root_.string()};
                         RecordingEventSink scan_events;
                         EXPECT_TRUE(run_library_scan(db_, roots, thumbs, scan_events, "s",
                                                      ScanOptions{.workers = 2}));
                       });
                     }});
  const fs::path temporary = root_ / "swap.tmp";
  fs::rename(first, temporary);
  fs::rename(second, first);
  fs::rename(temporary, second);
  swapped.set_value();
  ASSERT_TRUE(listed({first, second}));
  EXPECT_EQ(row_of(db_, second).id, first_id);
  EXPECT_EQ(row_of(db_, first).id, second_id);
}

// Regression: a given photo renamed over a file while the watcher read the batch that
// had renamed another photo onto it was read as an edit of the row there, which took
// its picture; the next batch found that row current and left the rename alone, so the
// first photo's tags stayed on the second one's picture. A path changed again after its
// batch was taken is left to the next batch, which holds the rename.
TEST_F(FileWatcherTest, AFileRenamedOverWhileItsBatchIsReadIsTheNextBatchs) {
  add_root(root_);
  const fs::path thumbs = dir_ / "thumbs";
  const fs::path kept = testing::make_plain_jpeg(root_ / "kept.jpg", "red");
  const fs::path first = testing::make_plain_jpeg(root_ / "first.jpg", "green");
  const fs::path second = testing::make_plain_jpeg(root_ / "second.jpg", "blue", "48x32");
  std::map<fs::path, std::int64_t> ids;
  for (const fs::path& p : {kept, first, second}) {
    ASSERT_TRUE(index_media_file(db_, p, thumbs));
    ids[p] = row_of(db_, p).id;
    tag(ids[p]);
  }
  // Applies a batch, with `between` run once its renames are replayed and before its
  // files are read.
  const auto apply = [&](WatchBatch batch, const std::set<std::string>& changed_again,
                         const std::function<void()>& between) {
    std::optional<WatchedFiles> watched;
    {
      auto catalog = shared_->lock();
      ASSERT_TRUE(catalog);
      watched = apply_watch_moves(**catalog, batch, thumbs);
    }
    between();
    index_watched_files(shared_, std::move(*watched), thumbs, {},
                        [&](const std::string& path) { return changed_again.contains(path); });
  };
  fs::rename(first, kept);
  apply({.paths = {first.string(), kept.string()}, .moves = {{first.string(), kept.string()}}},
        {second.string(), kept.string()}, [&] { fs::rename(second, kept); });
  apply({.paths = {second.string(), kept.string()}, .moves = {{second.string(), kept.string()}}},
        {}, [] {});

  const MediaItem row = row_of(db_, kept);
  EXPECT_EQ(row.id, ids[second]) << "the second photo's row is not at its new name";
  EXPECT_EQ(row.file_hash, testing::sha256sum(kept));
  EXPECT_EQ(tags_of(row.id), "1");
  // The pictures of the other two are nowhere: their rows wait for them.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "1");
}

TEST_F(FileWatcherTest, ReWatchRequestsAddNewRootsEvenDuringASettle) {
  const fs::path second = dir_ / "second";
  fs::create_directories(second);
  add_root(root_);
  // The first settle waits until the test has sent its request, so the request
  // arrives while the burst settles.
  std::mutex mutex;
  std::condition_variable changed;
  bool settling = false, requested = false;  // guarded by mutex
  const auto watcher = std::make_unique<FileWatcher>(
      events_, shared_, dir_ / "thumbs",
      WatcherOptions{.settle_time = std::chrono::milliseconds(300), .on_settle = [&] {
                       std::unique_lock lock(mutex);
                       settling = true;
                       changed.notify_all();
                       changed.wait_for(lock, std::chrono::minutes(1), [&] { return requested; });
                     }});

  // Not a root yet: unseen.
  write_file(second / "early.jpg", "");
  // A change starts a settle; the request arrives during it and must not be lost.
  write_file(root_ / "a.jpg", "");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return settling; }));
  }
  add_root(second);
  request_library_rewatch();
  {
    std::lock_guard lock(mutex);
    requested = true;
  }
  changed.notify_all();
  ASSERT_TRUE(listed({root_ / "a.jpg"}));

  const fs::path late = second / "late.jpg";
  write_file(late, "");
  ASSERT_TRUE(listed({late}));
  EXPECT_TRUE(has_row(db_, late));
  EXPECT_FALSE(changed_paths().contains((second / "early.jpg").string()));
}

// The request reached only the first watcher a process ever started: once it had ended,
// a new root was never watched by the next one (and the test above passed only when it
// ran first in its process).
TEST_F(FileWatcherTest, ReWatchRequestsReachTheWatcherStartedAfterOneEnded) {
  const fs::path second = dir_ / "second";
  fs::create_directories(second);
  add_root(root_);
  start().reset();
  const auto watcher = start();
  add_root(second);
  request_library_rewatch();
  // Written again until seen: the new root is watched once the request is served.
  const fs::path photo = second / "photo.jpg";
  ASSERT_TRUE(testing::wait_until(*events_, [&](const std::vector<RecordedEvent>&) {
    write_file(photo, "");
    return changed_paths().contains(photo.string());
  }));
}

// Changes the kernel dropped when its event queue overflowed were lost for good: the
// watcher passed over the overflow, and a photo the lost events named never got a row.
TEST_F(FileWatcherTest, ChangesTheKernelDroppedAreFoundByARescan) {
  add_root(root_);
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;  // guarded by mutex
  const auto watcher = std::make_unique<FileWatcher>(
      events_, shared_, dir_ / "thumbs",
      WatcherOptions{.settle_time = std::chrono::milliseconds(300), .on_notified = [&] {
                       std::unique_lock lock(mutex);
                       held = true;
                       changed.notify_all();
                       changed.wait_for(lock, std::chrono::minutes(1), [&] { return released; });
                     }});
  write_file(root_ / "first.txt", "");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return held; }));
  }
  // Far more changes than the kernel keeps for a notifier that does not read them.
  for (int i = 0; i < 12000; ++i) write_file(root_ / fmt::format("noise {}.txt", i), "");
  const fs::path hidden = testing::make_plain_jpeg(root_ / "hidden.jpg", "red");
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();

  ASSERT_TRUE(testing::wait_until(
      *events_,
      [&](const std::vector<RecordedEvent>&) {
        return std::ranges::any_of(events_->payloads_of("scan-done"), [](const std::string& p) {
          return Json::parse(p).at("sessionId") == "watcher-rescan";
        });
      },
      std::chrono::minutes(2)));
  EXPECT_TRUE(has_row(db_, hidden));
}

}  // namespace
}  // namespace sorvi::scan
