#include "core/db/open_database.h"
#include "core/scan/scan_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/job_flags.h"
#include "base/path_text.h"
#include "base/text.h"
#include "core/db/face_previews.h"
#include "core/db/media_store.h"
#include "core/db/read_failures.h"
#include "core/media/derivative_cache.h"
#include "core/media/thumbnail_file.h"
#include "core/scan/library_walker.h"
#include "core/scan/media_indexer.h"
#include "core/scan/scan_fixtures.h"
#include "testing/file_damage.h"
#include "testing/time_zone.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::row_of;
using testing::write_file;

Json payload(const RecordedEvent& event) {
  Result<Json> json = parse_json_text(event.payload_json);
  EXPECT_TRUE(json) << event.payload_json;
  return json ? *json : Json();
}

class ScanJobTest : public testing::CatalogTest {
 protected:
  ScanOutcome scan(std::vector<std::string> roots, unsigned workers = 3,
                   std::chrono::seconds gone_rows_wait = kGoneRowsWait) {
    const Result<ScanOutcome> outcome =
        run_library_scan(db_, roots, thumbs_, events_, "s1",
                         ScanOptions{.workers = workers, .gone_rows_wait = gone_rows_wait});
    EXPECT_TRUE(outcome) << outcome.error().full_text();
    return outcome.value_or(ScanOutcome{});
  }

  // The events since the last call as (name, payload), the payloads parsed.
  std::vector<std::pair<std::string, Json>> take_events() {
    std::vector<std::pair<std::string, Json>> taken;
    const std::vector<RecordedEvent> all = events_.events();
    for (std::size_t i = seen_; i < all.size(); ++i)
      taken.emplace_back(all[i].name, payload(all[i]));
    seen_ = all.size();
    return taken;
  }

  ScanJob job() {
    return ScanJob{dir_ / "sorvi.db", thumbs_, {library_.string()}, "s1", shared_events_};
  }

  const fs::path library_ = dir_ / "library";
  const fs::path thumbs_ = dir_ / "thumbs";
  RecordingEventSink events_;
  std::size_t seen_ = 0;
  std::shared_ptr<RecordingEventSink> shared_events_ = std::make_shared<RecordingEventSink>();
};

TEST_F(ScanJobTest, ScansASmallLibraryIntoCompleteRows) {
  const fs::path camera = testing::make_camera_jpeg(library_ / "cam.jpg");
  const fs::path plain = testing::make_plain_jpeg(library_ / "plain.JPG", "green");
  const fs::path screenshot = testing::make_screenshot_png(library_ / "shot.png");
  const fs::path video = testing::make_video(library_ / "clip.mp4");
  for (int i = 1; i <= 5; ++i) {
    testing::make_plain_jpeg(library_ / "sub" / ("tiny_" + std::to_string(i) + ".jpg"), "red",
                             "8x8");
  }
  write_file(library_ / "notes.txt", "not media");
  fs::create_symlink(camera, library_ / "link.jpg");
  write_file(library_ / "bad\xff.jpg", "a name that is no text");
  for (const fs::path& p : {camera, plain, screenshot, video})
    testing::set_file_time(p, 1714558830);

  const std::vector<std::string> roots = {library_.string()};
  const std::vector<fs::path> listed = list_media_files(roots);
  ASSERT_EQ(listed.size(), 10u);
  const ScanOutcome outcome = scan(roots);
  EXPECT_EQ(outcome.discovered, 10u);
  EXPECT_EQ(outcome.indexed_ok, 9u);
  EXPECT_EQ(outcome.indexed_failed, 1u);  // the file without a picture, whatever its name

  const auto events = take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "scan-seeded");
  EXPECT_EQ(events[0].second, Json::parse(R"({"sessionId":"s1","total":10})"));
  for (std::size_t e = 1; e <= 2; ++e) {
    SCOPED_TRACE(e);
    const std::uint64_t done = e == 1 ? 8 : 10;
    EXPECT_EQ(events[e].first, "scan-progress");
    const Json& progress = events[e].second;
    EXPECT_EQ(progress["sessionId"], "s1");
    EXPECT_EQ(progress["phase"], "index");
    EXPECT_EQ(progress["done"], done);
    EXPECT_EQ(progress["total"], 10);
    EXPECT_EQ(progress["currentPath"], display_path(listed[done - 1]));
    ASSERT_TRUE(progress["itemsPerSec"].is_number());
    EXPECT_GT(progress["itemsPerSec"].get<double>(), 0);
  }
  // "scan-done" is the thread's; the scan itself ends with its last progress. The file
  // whose name is not UTF-8 has its row too.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "10");

  const MediaItem cam = row_of(db_, camera);
  EXPECT_EQ(cam.media_type, "photo");
  EXPECT_EQ(cam.file_size, static_cast<std::int64_t>(fs::file_size(camera)));
  EXPECT_EQ(cam.file_hash, testing::sha256sum(camera));
  EXPECT_EQ(cam.captured_at, "2019-07-14T18:03:00+00:00");
  EXPECT_EQ(cam.modified_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(cam.capture_kind, "camera");
  EXPECT_EQ(cam.width, 48);
  EXPECT_EQ(cam.height, 64);
  EXPECT_NEAR(cam.gps_lat.value_or(0), 60.17, 1e-6);
  EXPECT_EQ(cam.thumbnail_path, media::derivative_cache_path(camera, thumbs_, 512).string());
  EXPECT_EQ(cam.phash.value_or("").size(), 16u);

  const MediaItem pla = row_of(db_, plain);
  EXPECT_EQ(pla.captured_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(pla.capture_kind, "unknown");
  EXPECT_EQ(pla.file_hash, testing::sha256sum(plain));

  const MediaItem shot = row_of(db_, screenshot);
  EXPECT_EQ(shot.capture_kind, "screenshot");
  EXPECT_EQ(shot.width, 1170);
  EXPECT_EQ(shot.height, 2532);
  EXPECT_TRUE(fs::exists(shot.thumbnail_path.value_or("")));

  const MediaItem clip = row_of(db_, video);
  EXPECT_EQ(clip.media_type, "video");
  EXPECT_NEAR(clip.duration_secs.value_or(0), 2.0, 0.05);
  EXPECT_EQ(clip.captured_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(clip.width, 320);
  EXPECT_FALSE(clip.file_hash);
  EXPECT_TRUE(fs::exists(clip.thumbnail_path.value_or("")));

  const fs::path no_picture = library_ / "bad\xff.jpg";
  for (const fs::path& p : listed) {
    SCOPED_TRACE(p);
    EXPECT_EQ(row_of(db_, p).thumbnail_path.has_value(), os_path(p) != no_picture);
  }
}

TEST_F(ScanJobTest, RescanWritesOnlyWhatChanged) {
  const fs::path kept = testing::make_plain_jpeg(library_ / "kept.jpg", "red");
  const fs::path changed = testing::make_plain_jpeg(library_ / "changed.jpg", "red");
  const fs::path touched = testing::make_plain_jpeg(library_ / "touched.jpg", "red");
  const fs::path edited = testing::make_plain_jpeg(library_ / "edited.jpg", "red");
  const fs::path gone = testing::make_plain_jpeg(library_ / "gone.jpg", "red");
  for (const fs::path& p : {kept, changed, touched, edited}) testing::set_file_time(p, 1714558830);
  scan({library_.string()});
  const MediaItem changed_before = row_of(db_, changed);
  const std::string thumbnail_before = read_file(*changed_before.thumbnail_path);
  // Any write of a row, seeding included, would replace its sentinel name.
  sql("UPDATE media_items SET file_name = 'sentinel'");
  sql(fmt::format("UPDATE media_items SET is_protected = 1 WHERE file_path = '{}'",
                  changed.string()));
  sql(
      fmt::format("UPDATE media_items SET capture_kind = 'document', modified_at = "
                  "datetime('now') WHERE file_path = '{}'",
                  edited.string()));
  testing::make_plain_jpeg(changed, "blue", "32x32");
  testing::set_file_time(changed, 1714558840);
  testing::set_file_time(touched, 1714558850);  // same bytes, a new time
  fs::remove(gone);
  take_events();

  const ScanOutcome outcome = scan({library_.string()});
  EXPECT_EQ(outcome.discovered, 4u);
  EXPECT_EQ(outcome.indexed_ok, 4u);
  EXPECT_EQ(outcome.indexed_failed, 0u);
  EXPECT_EQ(take_events().size(), 2u);  // seeded, and the last file's progress

  EXPECT_EQ(row_of(db_, kept).file_name, "sentinel");
  EXPECT_FALSE(testing::has_row(db_, gone));
  const MediaItem edited_row = row_of(db_, edited);
  EXPECT_EQ(edited_row.file_name, "sentinel");
  EXPECT_EQ(edited_row.capture_kind, "document");

  const MediaItem changed_after = row_of(db_, changed);
  EXPECT_EQ(changed_after.file_name, "changed.jpg");
  EXPECT_NE(changed_after.file_hash, changed_before.file_hash);
  EXPECT_EQ(changed_after.width, 32);
  EXPECT_EQ(changed_after.modified_at, "2024-05-01T10:20:40+00:00");
  EXPECT_TRUE(changed_after.is_protected);
  EXPECT_NE(read_file(*changed_after.thumbnail_path), thumbnail_before);

  const MediaItem touched_row = row_of(db_, touched);
  EXPECT_EQ(touched_row.file_name, "touched.jpg");
  EXPECT_EQ(touched_row.modified_at, "2024-05-01T10:20:50+00:00");
}

// A rescan of unchanged files reported "264,000.0 items/s": files only looked up counted
// as indexed at that speed.
// A rescan told a whole thumbnail by reading its two ends, which after a start cost a
// disk read per item; it is told by the size its row keeps, and every damage is still
// made good.
TEST_F(ScanJobTest, ARescanTellsAWholeThumbnailByItsKeptSizeAndMakesADamagedOneAgain) {
  const fs::path photo = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  const fs::path other = testing::make_plain_jpeg(library_ / "b.jpg", "blue");
  scan({library_.string()});
  const fs::path thumbnail = *row_of(db_, photo).thumbnail_path;
  const std::string whole = read_file(thumbnail);
  const auto kept_size = [&](const fs::path& file) {
    return scalar(fmt::format("SELECT thumbnail_size FROM media_items WHERE file_path = '{}'",
                              file.string()));
  };
  EXPECT_EQ(kept_size(photo), std::to_string(whole.size()));
  EXPECT_EQ(kept_size(other), std::to_string(fs::file_size(*row_of(db_, other).thumbnail_path)));

  // As a build that kept no sizes leaves its rows: the rescan reads no file again, and
  // keeps the sizes of the thumbnails it finds whole.
  sql("UPDATE media_items SET thumbnail_size = NULL, file_name = 'sentinel'");
  EXPECT_EQ(scan({library_.string()}).indexed_ok, 2u);
  EXPECT_EQ(row_of(db_, photo).file_name, "sentinel");
  EXPECT_EQ(kept_size(photo), std::to_string(whole.size()));

  // Only a damage to the very same size could pass for the thumbnail.
  ASSERT_NE(whole.size(), 3000u);
  for (const sorvi::testing::FileDamage& damage : sorvi::testing::file_damages()) {
    SCOPED_TRACE(damage.name);
    sql("UPDATE media_items SET file_name = 'sentinel'");
    sorvi::testing::damage_file(thumbnail, whole, damage);
    EXPECT_EQ(scan({library_.string()}).indexed_ok, 2u);
    EXPECT_EQ(row_of(db_, photo).file_name, "a.jpg");
    EXPECT_EQ(row_of(db_, other).file_name, "sentinel");
    EXPECT_TRUE(media::is_whole_thumbnail_file(thumbnail));
    EXPECT_EQ(kept_size(photo), std::to_string(fs::file_size(thumbnail)));
  }
}

TEST_F(ScanJobTest, TheSpeedCountsOnlyTheFilesRead) {
  for (int i = 0; i < 3; ++i) testing::make_plain_jpeg(library_ / fmt::format("{}.jpg", i), "red");
  scan({library_.string()});
  EXPECT_GT(take_events().back().second["itemsPerSec"].get<double>(), 0);
  scan({library_.string()});
  const auto events = take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].second["done"], 3);
  EXPECT_EQ(events[1].second["itemsPerSec"].get<double>(), 0);
}

// Regression: videos catalogued before recording times were read kept the day they were
// copied as their capture time until their files changed.
TEST_F(ScanJobTest, AVideoDatedByItsCopyIsDatedAgainOnceByTheNextScan) {
  const fs::path video = testing::make_phone_video(library_ / "IMG_0042.MOV");
  const fs::path photo = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  for (const fs::path& p : {video, photo}) testing::set_file_time(p, 1714558830);
  // The real probe, noting each run.
  const fs::path probes = dir_ / "probes.log";
  const fs::path probe = dir_ / "noting-ffprobe";
  write_file(probe,
             fmt::format("#!/bin/sh\necho run >> '{}'\nexec ffprobe \"$@\"\n", probes.string()));
  fs::permissions(probe, fs::perms::owner_all);
  const ScanOptions options{.workers = 2, .video_tools = {.ffprobe = probe.string()}};
  const auto scan_noting_probes = [&] {
    fs::remove(probes);
    const Result<ScanOutcome> outcome =
        run_library_scan(db_, {{library_.string()}}, thumbs_, events_, "s1", options);
    EXPECT_TRUE(outcome && outcome->indexed_ok == 2)
        << (outcome ? "" : outcome.error().full_text());
    return fs::exists(probes) ? read_file(probes) : std::string();
  };
  EXPECT_EQ(scan_noting_probes(), "run\n");

  // What a build before recording times left, once its catalogue is opened (schema.h):
  // the copy's date, and no version. Any write of a row replaces its sentinel name.
  sql("UPDATE media_items SET captured_at = modified_at, video_time_version = NULL "
      "WHERE media_type = 'video'");
  sql("UPDATE media_items SET file_name = 'sentinel'");
  EXPECT_EQ(scan_noting_probes(), "run\n");
  const MediaItem dated = row_of(db_, video);
  EXPECT_EQ(dated.captured_at, "2021-08-14T09:30:15+00:00");
  EXPECT_EQ(dated.modified_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(dated.file_name, "IMG_0042.MOV");
  EXPECT_EQ(row_of(db_, photo).file_name, "sentinel");

  sql("UPDATE media_items SET file_name = 'sentinel'");
  EXPECT_EQ(scan_noting_probes(), "");
  EXPECT_EQ(row_of(db_, video).file_name, "sentinel");
}

// Regression: a phone video dated by its container's UTC time sat hours away from the
// phone's photos, near midnight on another day; one whose container lay in 2036 was
// dated then. Rows dated so are dated again once.
TEST_F(ScanJobTest, VideosDatedByTheContainersUtcOrAFutureTimeAreDatedAgainOnce) {
  const sorvi::testing::TimeZone zone(sorvi::testing::kHelsinkiZone);
  const fs::path evening =
      testing::make_phone_video(library_ / "VID_20210814_233015.mp4",
                                {"creation_time=2021-08-14T20:30:15.000000Z"});
  const fs::path future = testing::make_phone_video(library_ / "VID_future.mp4",
                                                    {"creation_time=2036-02-07T06:28:15Z"});
  for (const fs::path& p : {evening, future}) testing::set_file_time(p, 1714558830);
  const struct {
    fs::path video;
    const char* earlier_date;  // what the reading before kept
    const char* date;
  } cases[] = {
      {evening, "2021-08-14T20:30:15+00:00", "2021-08-14T23:30:15+00:00"},
      {future, "2036-02-07T06:28:15+00:00", "2024-05-01T10:20:30+00:00"},  // the file time
  };
  scan({library_.string()});
  for (const auto& c : cases) EXPECT_EQ(row_of(db_, c.video).captured_at, c.date) << c.video;

  // What the first reading of recording times (version 1) left; any write of a row
  // replaces its sentinel name.
  for (const auto& c : cases) {
    sql(fmt::format("UPDATE media_items SET captured_at = '{}', video_time_version = 1, "
                    "file_name = 'sentinel' WHERE file_path = '{}'",
                    c.earlier_date, c.video.string()));
  }
  scan({library_.string()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video);
    const MediaItem row = row_of(db_, c.video);
    EXPECT_EQ(row.captured_at, c.date);
    EXPECT_EQ(row.file_name, c.video.filename().string());
  }
  sql("UPDATE media_items SET file_name = 'sentinel'");
  scan({library_.string()});
  EXPECT_EQ(scalar("SELECT group_concat(DISTINCT file_name) FROM media_items"), "sentinel");
}

// Files deleted while the application was closed kept their rows, tags and faces for
// ever: no scan removed anything.
TEST_F(ScanJobTest, RowsOfFilesGoneMeanwhileLeaveUnlessTheirLibraryIsAway) {
  const fs::path kept = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  const fs::path deleted = testing::make_plain_jpeg(library_ / "sub" / "b.jpg", "red");
  const fs::path in_gone_folder = testing::make_plain_jpeg(library_ / "trip" / "c.jpg", "red");
  const fs::path drive = dir_ / "drive";
  const fs::path on_drive = testing::make_plain_jpeg(drive / "d.jpg", "red");
  const fs::path away = dir_ / "away";
  const fs::path on_away = testing::make_plain_jpeg(away / "e.jpg", "red");
  const std::vector<std::string> roots = {library_.string(), drive.string(), away.string()};
  scan(roots);
  const std::int64_t id = row_of(db_, deleted).id;
  const fs::path preview = db::face_preview_dir(thumbs_) / "b_face.jpg";
  write_file(preview, "x");
  sql(fmt::format(
      "INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({0}, 'sorvi_user', 'trip');"
      "INSERT INTO face_instances (media_item_id, bbox_json, embedding, face_preview_path) "
      "VALUES ({0}, '[]', x'00', '{1}')",
      id, preview.string()));

  fs::remove(deleted);
  fs::remove_all(library_ / "trip");
  fs::remove(on_drive);  // an unmounted drive leaves its mount point empty...
  fs::remove_all(away);  // ...or missing
  const ScanOutcome outcome = scan(roots);
  EXPECT_EQ(outcome.discovered, 1u);
  // The scan says which folder it could not find; an empty one is no missing folder, but
  // a drive away from its mount point, named as such, as is the folder gone with its
  // files (moved or deleted, or a drive that was mounted there).
  EXPECT_EQ(outcome.missing_roots, std::vector<std::string>{away.string()});
  EXPECT_EQ(outcome.out_of_reach, (std::vector<std::string>{drive.string(), (library_ / "trip").string()}));

  EXPECT_TRUE(testing::has_row(db_, kept));
  EXPECT_FALSE(testing::has_row(db_, deleted));
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM tags WHERE media_id = {}", id)), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances"), "0");
  // Out of the library, the deleted photo's row waits for its picture a while; then it
  // goes for good, its face's preview with it.
  EXPECT_TRUE(fs::exists(preview));
  scan(roots, 3, std::chrono::seconds(0));
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM archived_media_items WHERE id = {}", id)),
            "0");
  EXPECT_FALSE(fs::exists(preview));
  // Nothing shows that these are gone rather than out of reach.
  EXPECT_TRUE(testing::has_row(db_, in_gone_folder));
  EXPECT_TRUE(testing::has_row(db_, on_drive));
  EXPECT_TRUE(testing::has_row(db_, on_away));
}

// A scan of the home folder catalogued the application's own thumbnails, and the
// watcher their thumbnails in turn, without end.
TEST_F(ScanJobTest, TheDataFolderInsideALibraryIsNeverCatalogued) {
  const fs::path home = dir_ / "home";
  const fs::path data = home / ".local" / "share" / "com.sorvi.app";
  const fs::path thumbs = data / "thumbs";
  const fs::path photo = testing::make_plain_jpeg(home / "Pictures" / "a.jpg", "red");
  // A row left by the loop.
  const fs::path archived = testing::make_plain_jpeg(data / "Sorvi_Archive" / "b.jpg", "blue");
  ASSERT_TRUE(index_media_file(db_, archived, thumbs));
  const ScanOptions options{.workers = 2, .data_folder = DataFolder(data)};
  const std::vector<std::string> roots = {home.string()};
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);  // the second finds the thumbnails the first made
    const Result<ScanOutcome> outcome =
        run_library_scan(db_, roots, thumbs, events_, "s1", options);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->discovered, 1u);
  }
  EXPECT_FALSE(fs::is_empty(thumbs));
  EXPECT_EQ(scalar("SELECT group_concat(file_path) FROM media_items"), photo.string());
}

// Every picture that did not decode passed as indexed: a scan reported 279 of 279 files
// ok with 124 of them unreadable.
TEST_F(ScanJobTest, APictureThatDoesNotDecodeCountsAsFailedAndKeepsItsRow) {
  testing::make_plain_jpeg(library_ / "good.jpg", "red");
  const fs::path broken = library_ / "broken.jpg";
  write_file(broken, "not a picture");
  ::testing::internal::CaptureStderr();
  const ScanOutcome outcome = scan({library_.string()});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.discovered, 2u);
  EXPECT_EQ(outcome.indexed_ok, 1u);
  EXPECT_EQ(outcome.indexed_failed, 1u);
  EXPECT_NE(said.find("sorvi: index " + broken.string() + ": cannot decode the picture: "),
            std::string::npos)
      << said;
  const MediaItem row = row_of(db_, broken);
  EXPECT_EQ(row.file_hash, testing::sha256sum(broken));
  EXPECT_FALSE(row.width);
  EXPECT_FALSE(row.thumbnail_path);
  // The screens list it with why, not only count it.
  Result<UnreadableFiles> unreadable = db::list_read_failures(db_, 10);
  ASSERT_TRUE(unreadable) << unreadable.error().full_text();
  ASSERT_EQ(unreadable->total, 1);
  EXPECT_EQ(unreadable->files[0].file_path, broken.string());
  EXPECT_NE(unreadable->files[0].reason.find("cannot decode the picture"), std::string::npos)
      << unreadable->files[0].reason;

  // Once the file holds a picture, it is read again and leaves the list.
  testing::make_plain_jpeg(broken, "blue");
  testing::set_file_time(broken, 1'700'000'000);
  scan({library_.string()});
  EXPECT_EQ(db::list_read_failures(db_, 10)->total, 0);
}

// Names that are not UTF-8 (a disk from an old Windows machine) were refused at seeding,
// appeared nowhere, and still counted among the first run's items.
TEST_F(ScanJobTest, NamesInAnyBytesAreCataloguedAndReadUnderTheirText) {
  const fs::path photo = testing::make_plain_jpeg(library_ / "caf\xe9 2.jpg", "red");
  const fs::path video = testing::make_video(library_ / "cl\xe9.mp4");
  const fs::path folder_photo =
      testing::make_plain_jpeg(library_ / "\xe9t\xe9" / "plage.jpg", "blue");
  const ScanOutcome outcome = scan({library_.string()});
  EXPECT_EQ(outcome.discovered, 3u);
  EXPECT_EQ(outcome.indexed_ok, 3u);
  EXPECT_EQ(outcome.indexed_failed, 0u);
  for (const fs::path& file : {photo, video, folder_photo}) {
    SCOPED_TRACE(path_text(file));
    const MediaItem row = row_of(db_, file);
    EXPECT_TRUE(is_valid_utf8(row.file_path));
    EXPECT_EQ(text_path(row.file_path), file);
    EXPECT_EQ(row.file_name, path_text(file.filename()));
    ASSERT_TRUE(row.thumbnail_path);
    EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  }
  EXPECT_EQ(row_of(db_, photo).file_name, "caf\uefe9 2.jpg");
  EXPECT_EQ(row_of(db_, photo).file_hash, testing::sha256sum(photo));
  EXPECT_TRUE(row_of(db_, video).duration_secs);
}

TEST_F(ScanJobTest, ProgressAfterEveryEighthFileAndTheLast) {
  const struct {
    int files;
    std::vector<std::uint64_t> progress;
  } cases[] = {{0, {}}, {1, {1}}, {8, {8}}, {17, {8, 16, 17}}};
  const fs::path tiny = testing::make_plain_jpeg(dir_ / "tiny.jpg", "red", "4x4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    const fs::path root = dir_ / ("lib" + std::to_string(c.files));
    fs::create_directories(root);
    for (int i = 0; i < c.files; ++i) fs::copy_file(tiny, root / (std::to_string(i) + ".jpg"));
    const ScanOutcome outcome = scan({root.string(), (dir_ / "missing").string()});
    EXPECT_EQ(outcome.discovered, static_cast<std::uint64_t>(c.files));
    EXPECT_EQ(outcome.indexed_ok, static_cast<std::uint64_t>(c.files));
    const auto events = take_events();
    ASSERT_EQ(events.size(), 1 + c.progress.size());
    EXPECT_EQ(events[0].second["total"], c.files);
    for (std::size_t i = 0; i < c.progress.size(); ++i) {
      EXPECT_EQ(events[i + 1].second["done"], c.progress[i]);
    }
  }
}

TEST_F(ScanJobTest, FilesOfManyWorkersGiveTheRowsOfOneAtATime) {
  for (int i = 0; i < 12; ++i) {
    testing::make_plain_jpeg(library_ / "p" / (std::to_string(i) + ".jpg"), i % 2 ? "red" : "blue",
                             std::to_string(16 + i) + "x16");
  }
  testing::make_video(library_ / "v.mov");
  write_file(library_ / "broken.jpg", "not a picture");
  write_file(library_ / "bad\xfe.png", "no text");
  const std::vector<std::string> roots = {library_.string(), (library_ / "p").string()};

  const ScanOutcome outcome = scan(roots, 4);
  std::uint64_t ok = 0, failed = 0;
  testing::ScratchDir other;
  Result<db::CatalogDb> model = db::open_database(other / "sorvi.db");
  ASSERT_TRUE(model);
  for (const fs::path& path : list_media_files(roots)) {
    (index_media_file(*model, path, thumbs_) ? ok : failed) += 1;
  }
  EXPECT_EQ(outcome.indexed_ok, ok);
  EXPECT_EQ(outcome.indexed_failed, failed);
  EXPECT_EQ(outcome.discovered, ok + failed);

  const auto all_rows = [&](db::CatalogDb& db) {
    std::vector<MediaItem> rows;
    for (const fs::path& path : list_media_files(roots)) {
      Result<std::optional<MediaItem>> row = db::get_media_item_by_path(db, path_text(path));
      if (!row || !*row) continue;
      MediaItem item = **row;
      item.id = 0;
      item.indexed_at.reset();
      rows.push_back(item);
    }
    return rows;
  };
  const std::vector<MediaItem> scanned = all_rows(db_);
  // The files under p/ are listed twice; the one whose name is not UTF-8 has its row.
  EXPECT_EQ(scanned.size(), 27u);
  EXPECT_EQ(scanned, all_rows(*model));
}

TEST_F(ScanJobTest, AFailedSeedingChunkEndsTheScanWithZeroCounts) {
  for (int i = 0; i < 1001; ++i) write_file(library_ / (std::to_string(i) + ".jpg"), "");
  const std::vector<std::string> roots = {library_.string()};
  const fs::path second_chunk = list_media_files(roots)[1000];
  sql(
      fmt::format("CREATE TRIGGER refuse BEFORE INSERT ON media_items WHEN NEW.file_path = '{}' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  second_chunk.string()));
  scan_running_flag().try_claim();
  run_scan_thread(job());
  EXPECT_FALSE(scan_running_flag().is_set());
  const std::vector<RecordedEvent> events = shared_events_->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "scan-done");
  EXPECT_EQ(payload(events[0]),
            Json::parse(R"({"sessionId":"s1","discovered":0,"indexedOk":0,"indexedFailed":0,"missingRoots":[],"outOfReach":[]})"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "1000");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items WHERE thumbnail_path IS NOT NULL OR "
                   "file_hash IS NOT NULL"),
            "0");
}

TEST_F(ScanJobTest, TheThreadClearsItsFlagAndReportsEveryEnding) {
  testing::make_plain_jpeg(library_ / "a.jpg", "red");
  const std::string gone = (dir_ / "gone").string();
  const struct {
    const char* what;
    fs::path catalogue;
    std::vector<std::string> roots;
    std::string done;
  } cases[] = {
      {"scanned", dir_ / "sorvi.db", {library_.string()},
       R"({"sessionId":"s1","discovered":1,"indexedOk":1,"indexedFailed":0,"missingRoots":[],"outOfReach":[]})"},
      {"a folder missing", dir_ / "sorvi.db", {gone, library_.string(), gone},
       fmt::format(R"({{"sessionId":"s1","discovered":1,"indexedOk":1,"indexedFailed":0,"missingRoots":["{}"],"outOfReach":[]}})", gone)},
      {"no catalogue", library_ / "a.jpg" / "sorvi.db", {library_.string()},
       R"({"sessionId":"s1","discovered":0,"indexedOk":0,"indexedFailed":0,"missingRoots":[],"outOfReach":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shared_events_ = std::make_shared<RecordingEventSink>();
    ScanJob scan_job = job();
    scan_job.catalogue_path = c.catalogue;
    scan_job.roots = c.roots;
    ASSERT_TRUE(scan_running_flag().try_claim());
    start_scan_thread(std::move(scan_job));
    const std::optional<std::string> done =
        shared_events_->wait_for("scan-done", std::chrono::seconds(60));
    ASSERT_TRUE(done);
    EXPECT_EQ(Json::parse(*done), Json::parse(c.done));
    // Cleared before the event went out.
    EXPECT_FALSE(scan_running_flag().is_set());
  }
}

// A sink that fails like a panic on one event: stands in for any fault inside a scan.
class ThrowingSink : public RecordingEventSink {
 public:
  Status emit(std::string_view event, std::string payload_json) override {
    if (event == "scan-seeded") throw std::runtime_error("fault inside the scan");
    return RecordingEventSink::emit(event, std::move(payload_json));
  }
};

TEST_F(ScanJobTest, APanicInsideTheScanStillClearsTheFlagAndReportsTheEnd) {
  testing::make_plain_jpeg(library_ / "a.jpg", "red");
  auto sink = std::make_shared<ThrowingSink>();
  ScanJob scan_job = job();
  scan_job.events = sink;
  ASSERT_TRUE(scan_running_flag().try_claim());
  EXPECT_THROW(run_scan_thread(std::move(scan_job)), std::runtime_error);
  EXPECT_FALSE(scan_running_flag().is_set());
  const std::vector<std::string> done = sink->payloads_of("scan-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(Json::parse(done[0]),
            Json::parse(R"({"sessionId":"s1","discovered":0,"indexedOk":0,"indexedFailed":0,"missingRoots":[],"outOfReach":[]})"));
}

}  // namespace
}  // namespace sorvi::scan
