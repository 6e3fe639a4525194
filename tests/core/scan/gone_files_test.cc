// What a scan does with the rows of files its walk no longer finds: a file renamed or
// moved keeps its row and everything on it, a file deleted loses its row, a drive that
// is away keeps its rows.

#include "core/scan/gone_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/db/face_previews.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_store.h"
#include "core/db/look_signatures.h"
#include "core/db/media_edits.h"
#include "core/db/memory_covers.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"
#include "core/db/waiting_media.h"
#include "core/media/derivative_cache.h"
#include "core/scan/media_indexer.h"
#include "core/scan/row_contents_by_chunk.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_job.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::has_row;
using testing::read_file;
using testing::row_of;
using testing::write_file;

// The real file system, but for the devices it reports for some folders: a drive
// unmounted from a folder, or another mounted there, without mounting anything.
class SwappedDrives final : public FileSystemView {
 public:
  EntryState entry_at(const std::string& path) const override {
    return real_file_system_view().entry_at(path);
  }
  std::optional<std::uint64_t> folder_device(const std::string& path) const override {
    const auto swapped = devices.find(path);
    if (swapped != devices.end()) return swapped->second;
    return real_file_system_view().folder_device(path);
  }
  bool folder_is_empty(const std::string& path) const override {
    return real_file_system_view().folder_is_empty(path);
  }

  std::map<std::string, std::uint64_t> devices;
};

class GoneFilesTest : public testing::CatalogTest {
 protected:
  ScanOutcome scan(const fs::path& root, const FileSystemView& files = real_file_system_view(),
                   std::chrono::seconds gone_rows_wait = kGoneRowsWait) {
    const std::vector<std::string> roots = {root.string()};
    const Result<ScanOutcome> outcome =
        run_library_scan(db_, roots, thumbs_, events_, "s1",
                         ScanOptions{.workers = 2,
                                     .file_system = &files,
                                     .gone_rows_wait = gone_rows_wait});
    EXPECT_TRUE(outcome) << outcome.error().full_text();
    return outcome.value_or(ScanOutcome{});
  }

  std::int64_t id_of(const fs::path& path) { return row_of(db_, path).id; }

  // Everything a user can give a photo: a tag, protection, a curation label, scene
  // labels, a face named Ann with its preview, a manual link to Bob, Ann's cover and a
  // memory's cover; and what the enrichment adds: an embedding, a highlight score.
  void cherish(std::int64_t id) {
    ASSERT_TRUE(db::add_sorvi_user_tag(db_, id, "holiday"));
    ASSERT_TRUE(db::update_protected(db_, id, true));
    ASSERT_TRUE(db::update_curation_label(db_, id, std::string("pick")));
    ASSERT_TRUE(db::update_scene_tags(db_, id, std::vector<std::string>{"beach"}));
    sql(fmt::format(
        "UPDATE media_items SET clip_embedding = x'0a0b0c', highlight_score = 0.7 WHERE id = {}",
        id));
    const Result<std::int64_t> face = db::insert_face_instance(
        db_, id, "[1,2,3,4]", std::string("\x01\x02", 2), ann_, std::nullopt, std::nullopt);
    ASSERT_TRUE(face);
    const fs::path preview = db::face_preview_dir(thumbs_) / fmt::format("{}.jpg", *face);
    write_file(preview, "face");
    ASSERT_TRUE(db::set_face_preview_path(db_, *face, preview.string()));
    ASSERT_TRUE(db::add_media_person_link(db_, id, bob_));
    ASSERT_TRUE(db::set_person_cover(db_, ann_, id));
    ASSERT_TRUE(db::memory_bucket_set_cover(db_, fmt::format("memory {}", id), id));
  }

  // What hangs on the row besides its path, its name and its thumbnail's name.
  std::string everything_about(std::int64_t id) {
    const std::string columns = scalar(
        "SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM "
        "pragma_table_info('media_items') WHERE name NOT IN ('file_path', 'file_name', "
        "'thumbnail_path', 'file_device')");
    return scalar(fmt::format("SELECT {} FROM media_items WHERE id = {}", columns, id)) + "\n" +
           scalar(fmt::format(
               "SELECT (SELECT group_concat(tag_value) FROM tags WHERE media_id = {0}) || '|' || "
               "(SELECT group_concat(person_id || ':' || face_preview_path) FROM face_instances "
               "WHERE media_item_id = {0}) || '|' || (SELECT group_concat(person_id) FROM "
               "media_people WHERE media_item_id = {0}) || '|' || (SELECT group_concat(id) FROM "
               "people WHERE cover_media_item_id = {0}) || '|' || (SELECT group_concat(bucket_id) "
               "FROM memory_bucket_covers WHERE cover_media_id = {0}) || '|' || (SELECT "
               "COUNT(*) FROM look_signatures WHERE media_item_id = {0})",
               id));
  }

  const fs::path library_ = dir_ / "library";
  const fs::path thumbs_ = dir_ / "thumbs";
  RecordingEventSink events_;
  const std::int64_t ann_ = *db::insert_person(db_, "Ann");
  const std::int64_t bob_ = *db::insert_person(db_, "Bob");
};

// Regression: a photo renamed or moved while Sorvi was closed lost its tags,
// protection, faces with their names, person links and covers at the next scan, and
// came back as a new, empty item.
TEST_F(GoneFilesTest, AFileRenamedOrMovedMeanwhileKeepsItsIdAndEverythingOnIt) {
  const fs::path renamed = testing::make_camera_jpeg(library_ / "IMG_1.JPG");
  const fs::path moved = testing::make_plain_jpeg(library_ / "b.jpg", "red");
  const fs::path video = testing::make_phone_video(library_ / "clip.mov");
  const fs::path copied = testing::make_plain_jpeg(library_ / "c.jpg", "blue");
  const fs::path deleted = testing::make_plain_jpeg(library_ / "d.jpg", "green");
  const fs::path plain = testing::make_plain_jpeg(library_ / "e.jpg", "yellow");
  scan(library_);
  const fs::path plain_to = library_ / "trip" / "e2.jpg";
  const fs::path renamed_to = library_ / "Helsinki 2019.jpg";
  const fs::path moved_to = library_ / "trip" / "b.jpg";
  const fs::path video_to = library_ / "videos" / "2021" / "clip.mov";
  const fs::path copy = library_ / "trip" / "c copy.jpg";
  std::map<fs::path, std::pair<std::int64_t, std::string>> before;
  for (const fs::path& file : {renamed, moved, video, copied}) {
    const std::int64_t id = id_of(file);
    cherish(id);
    // Indexing would write its own score: the file is not read again.
    sql(fmt::format("UPDATE media_items SET blur_score = 77 WHERE id = {}", id));
  }
  for (const fs::path& file : {renamed, moved, video, copied}) {
    before[file] = {id_of(file), everything_about(id_of(file))};
  }
  const std::int64_t deleted_id = id_of(deleted);

  fs::create_directories(moved_to.parent_path());
  fs::create_directories(video_to.parent_path());
  fs::rename(renamed, renamed_to);
  fs::rename(moved, moved_to);
  fs::rename(video, video_to);
  fs::rename(plain, plain_to);
  fs::copy_file(copied, copy);
  fs::remove(deleted);
  const ScanOutcome outcome = scan(library_);
  EXPECT_EQ(outcome.discovered, 6u);
  EXPECT_EQ(outcome.indexed_failed, 0u);

  const std::pair<fs::path, fs::path> carried[] = {
      {renamed, renamed_to}, {moved, moved_to}, {video, video_to}, {copied, copied}};
  for (const auto& [from, to] : carried) {
    SCOPED_TRACE(to);
    const MediaItem row = row_of(db_, to);
    EXPECT_EQ(row.id, before[from].first);
    EXPECT_EQ(row.file_name, to.filename().string());
    EXPECT_EQ(everything_about(row.id), before[from].second);
    ASSERT_TRUE(row.thumbnail_path);
    EXPECT_EQ(*row.thumbnail_path, thumbnail_path_for(to, row.media_type, thumbs_).string());
    EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  }
  // The look taken of the thumbnail stays the look of the row's thumbnail, so the
  // duplicate analysis need not take it again (hand edits above made the others' old).
  const Result<std::vector<db::LookSource>> looks =
      db::load_look_sources(db_, std::vector<std::int64_t>{id_of(plain_to)});
  ASSERT_TRUE(looks && looks->size() == 1u);
  EXPECT_TRUE(looks->front().look);
  for (const fs::path& old_path : {renamed, moved, video, plain, deleted}) {
    EXPECT_FALSE(has_row(db_, old_path)) << old_path;
  }
  // A copy beside its original is a new item; the deleted photo is gone for good.
  const MediaItem copy_row = row_of(db_, copy);
  EXPECT_GT(copy_row.id, deleted_id);
  EXPECT_FALSE(copy_row.is_protected);
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM tags WHERE media_id = {}", copy_row.id)),
            "0");
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM media_items WHERE id = {}", deleted_id)),
            "0");
}

// A library's rows are read a page and a chunk at a time, and only those a file seen may
// hold are read whole: past a page and a chunk, with a renamed file among them, every row
// still fares as it would among a few.
TEST_F(GoneFilesTest, RowsBeyondAPageAndAChunkFareAsAFewDo) {
  const fs::path day = library_ / "day";
  const fs::path stays = testing::make_plain_jpeg(day / "a.jpg", "red");
  const fs::path renamed = testing::make_plain_jpeg(day / "b.jpg", "blue");
  scan(library_);
  const std::int64_t renamed_id = id_of(renamed);
  // Rows of files deleted from a folder that is there, of sizes no file has, around the
  // renamed one in path order; and rows of a folder that went with its files.
  const std::size_t deleted = std::max(db::kPathRowsPerPage, kRowContentsPerChunk) + 5;
  sql(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0}) "
      "INSERT INTO media_items (file_path, file_name, file_size, file_hash, media_type, "
      "captured_at, modified_at) SELECT '{1}/' || name, name, 100000 + i, printf('%064d', i), "
      "'photo', '2024-05-01T10:20:30+00:00', '2024-05-01T10:20:30+00:00' FROM (SELECT i, "
      "CASE WHEN i % 2 THEN 'IMG_' ELSE 'c' END || printf('%05d', i) || '.jpg' AS name FROM n); "
      "INSERT INTO media_items (file_path, file_name, file_size, media_type) VALUES "
      "('{2}/x.jpg', 'x.jpg', 7, 'photo'), ('{2}/y.jpg', 'y.jpg', 8, 'photo')",
      deleted, day.string(), (library_ / "gone" / "sub").string()));
  const fs::path renamed_to = day / "b2.jpg";
  fs::rename(renamed, renamed_to);

  const ScanOutcome outcome = scan(library_);
  EXPECT_EQ(outcome.discovered, 2u);
  EXPECT_EQ(id_of(renamed_to), renamed_id);
  EXPECT_TRUE(has_row(db_, stays));
  EXPECT_EQ(outcome.out_of_reach, std::vector<std::string>{(library_ / "gone").string()});
  const Result<std::vector<db::RowAside>> waiting = db::waiting_rows(db_);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->size(), deleted);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "4");

  // With no wait, they go at once, and the rows of the folder that went stay.
  sql(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0}) "
      "INSERT INTO media_items (file_path, file_name, file_size, media_type) "
      "SELECT '{1}/d' || printf('%05d', i) || '.jpg', 'd.jpg', 100000 + i, 'photo' FROM n",
      deleted, day.string()));
  scan(library_, real_file_system_view(), std::chrono::seconds(0));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "4");
  EXPECT_EQ(id_of(renamed_to), renamed_id);
}

// A folder renamed or moved while Sorvi was closed took none of its rows along: they
// stayed at the old paths while the files came back as new, empty items.
TEST_F(GoneFilesTest, AFolderMovedMeanwhileTakesItsRowsAlong) {
  const fs::path trip = library_ / "trip";
  const fs::path a = testing::make_plain_jpeg(trip / "day 1" / "a.jpg", "red");
  const fs::path b = testing::make_plain_jpeg(trip / "day 2" / "b.jpg", "blue");
  const fs::path away = testing::make_plain_jpeg(library_ / "drive" / "sub" / "c.jpg", "green");
  const fs::path backup = library_ / "backup" / "c.jpg";
  fs::create_directories(backup.parent_path());
  fs::copy_file(away, backup);
  testing::set_file_time(away, 1714558830);
  testing::set_file_time(backup, 1714558830);
  testing::make_plain_jpeg(library_ / "stays.jpg", "white");
  scan(library_);
  const std::int64_t a_id = id_of(a);
  const std::int64_t b_id = id_of(b);
  const std::int64_t away_id = id_of(away);
  for (const std::int64_t id : {a_id, b_id, away_id}) cherish(id);
  const std::string a_before = everything_about(a_id);

  fs::create_directories(library_ / "2024");
  fs::rename(trip, library_ / "2024" / "Lapland");
  fs::remove_all(library_ / "drive" / "sub");  // as a drive mounted on "drive" leaves it
  // The folder that left with its files is named; the moved one, whose files were found,
  // is not.
  EXPECT_EQ(scan(library_).out_of_reach, std::vector<std::string>{(library_ / "drive" / "sub").string()});
  EXPECT_EQ(id_of(library_ / "2024" / "Lapland" / "day 1" / "a.jpg"), a_id);
  EXPECT_EQ(id_of(library_ / "2024" / "Lapland" / "day 2" / "b.jpg"), b_id);
  EXPECT_EQ(everything_about(a_id), a_before);
  EXPECT_FALSE(has_row(db_, a));
  // A file whose folder is gone may be on a drive that is away: it keeps its row, and a
  // catalogued copy elsewhere never takes it.
  EXPECT_EQ(id_of(away), away_id);
  EXPECT_NE(id_of(backup), away_id);
}

// The identity a row carries goes to a file with its content and never to another:
// the cases that could send it astray.
TEST_F(GoneFilesTest, ACarriedRowGoesToTheLikeliestFileOfItsContentAndNoOther) {
  const auto tag = [&](const fs::path& file, const char* value) {
    ASSERT_TRUE(db::add_sorvi_user_tag(db_, id_of(file), value));
  };
  const auto tags_of = [&](const fs::path& file) {
    return scalar(fmt::format("SELECT group_concat(tag_value) FROM tags WHERE media_id = {}",
                              id_of(file)));
  };

  {
    SCOPED_TRACE("two rows of one content, one file left: the row whose name it kept");
    const fs::path root = library_ / "twins";
    testing::make_plain_jpeg(root / "stays.jpg", "white");
    const fs::path x = testing::make_plain_jpeg(root / "x.jpg", "red");
    const fs::path y = root / "y.jpg";
    fs::copy_file(x, y);
    scan(root);
    tag(x, "x");
    tag(y, "y");
    fs::create_directories(root / "sub");
    fs::rename(y, root / "sub" / "y.jpg");
    fs::remove(x);
    scan(root);
    EXPECT_EQ(tags_of(root / "sub" / "y.jpg"), "y");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags WHERE tag_value = 'x'"), "0");
  }
  {
    SCOPED_TRACE("one row, two copies: the copy that kept its name; the other is new");
    const fs::path root = library_ / "copies";
    const fs::path p = testing::make_plain_jpeg(root / "p.jpg", "blue");
    scan(root);
    const std::int64_t id = id_of(p);
    tag(p, "p");
    fs::create_directories(root / "sub");
    fs::copy_file(p, root / "sub" / "another.jpg");
    fs::rename(p, root / "sub" / "p.jpg");
    scan(root);
    EXPECT_EQ(id_of(root / "sub" / "p.jpg"), id);
    EXPECT_EQ(tags_of(root / "sub" / "p.jpg"), "p");
    EXPECT_NE(id_of(root / "sub" / "another.jpg"), id);
    EXPECT_EQ(tags_of(root / "sub" / "another.jpg"), "NULL");
  }
  {
    SCOPED_TRACE("the same size, other content: no carrying, and no id handed on");
    const fs::path root = library_ / "other";
    write_file(root / "r.jpg", std::string(100, 'r'));
    testing::make_plain_jpeg(root / "keep.jpg", "red");
    scan(root);
    const std::int64_t gone = id_of(root / "r.jpg");
    tag(root / "r.jpg", "r");
    fs::remove(root / "r.jpg");
    write_file(root / "s.jpg", std::string(100, 's'));
    scan(root);
    EXPECT_FALSE(has_row(db_, root / "r.jpg"));
    EXPECT_GT(id_of(root / "s.jpg"), gone);
    EXPECT_EQ(tags_of(root / "s.jpg"), "NULL");
  }
  // A file indexed at its new path before the old row was settled cannot be told from an
  // identical copy whose original was deleted: the old row waits, and once its wait is
  // over it takes the new path or joins its row.
  const auto after_the_wait = [&](const fs::path& root) {
    scan(root);
    scan(root, real_file_system_view(), std::chrono::seconds(0));
  };
  {
    SCOPED_TRACE("a new path indexed already, before the old row was settled");
    const fs::path root = library_ / "indexed";
    const fs::path a = testing::make_plain_jpeg(root / "a.jpg", "green");
    scan(root);
    const std::int64_t id = id_of(a);
    tag(a, "a");
    fs::rename(a, root / "b.jpg");
    ASSERT_TRUE(index_media_file(db_, root / "b.jpg", thumbs_));
    const std::int64_t fresh = id_of(root / "b.jpg");
    after_the_wait(root);
    EXPECT_EQ(id_of(root / "b.jpg"), id);
    EXPECT_EQ(tags_of(root / "b.jpg"), "a");
    EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM media_items WHERE id = {}", fresh)), "0");
  }
  {
    SCOPED_TRACE("a new path whose row the user gave something already: it takes the old row's");
    const fs::path root = library_ / "both";
    const fs::path a = testing::make_plain_jpeg(root / "a.jpg", "white");
    scan(root);
    tag(a, "a");
    fs::rename(a, root / "b.jpg");
    ASSERT_TRUE(index_media_file(db_, root / "b.jpg", thumbs_));
    tag(root / "b.jpg", "b");
    const std::int64_t kept = id_of(root / "b.jpg");
    after_the_wait(root);
    // The old row stays nowhere as a ghost, and nothing the user gave the picture is lost.
    EXPECT_FALSE(has_row(db_, a));
    EXPECT_EQ(id_of(root / "b.jpg"), kept);
    EXPECT_EQ(scalar(fmt::format("SELECT group_concat(tag_value) FROM (SELECT tag_value FROM "
                                 "tags WHERE media_id = {} ORDER BY tag_value)",
                                 kept)),
              "a,b");
  }
}

// Regression: a drive mounted inside a library folder, with photos in its root, lost its
// rows, tags and faces to a full scan while it was unmounted.
TEST_F(GoneFilesTest, AFolderWhoseDriveIsAwayKeepsItsRows) {
  const fs::path drive = library_ / "drive";
  testing::make_plain_jpeg(library_ / "beside.jpg", "red");  // the library is in place
  const fs::path on_drive = testing::make_plain_jpeg(drive / "a.jpg", "blue");
  const fs::path sibling = testing::make_plain_jpeg(drive / "b.jpg", "green");
  const fs::path saved = dir_ / "saved.jpg";
  fs::copy_file(on_drive, saved);
  const std::uint64_t device = *real_file_system_view().folder_device(drive.string());
  const auto device_text = [](std::uint64_t d) {
    return std::to_string(static_cast<std::int64_t>(d));
  };

  struct Case {
    const char* what;
    // Before the scan: what happens to the folder, what the view says of it.
    std::function<void(SwappedDrives&)> meanwhile;
    bool a_kept;
  };
  const Case cases[] = {
      {"unmounted: the folder is empty, on the device of the folder above",
       [&](SwappedDrives& view) {
         fs::remove(on_drive);
         fs::remove(sibling);
         view.devices[drive.string()] = device + 1;
       },
       true},
      {"unmounted, with files written into the bare folder meanwhile",
       [&](SwappedDrives& view) {
         fs::remove(on_drive);
         fs::remove(sibling);
         testing::make_plain_jpeg(drive / "written.jpg", "white");
         view.devices[drive.string()] = device + 1;
       },
       true},
      {"another drive mounted there", [&](SwappedDrives& view) {
         fs::remove(on_drive);
         fs::remove(sibling);
         testing::make_plain_jpeg(drive / "other.jpg", "white");
         view.devices[drive.string()] = device + 2;
       },
       true},
      {"no device recorded yet, the folder empty",
       [&](SwappedDrives&) {
         sql("UPDATE media_items SET file_device = NULL");
         fs::remove(on_drive);
         fs::remove(sibling);
       },
       true},
      {"a drive mounted on the folder, empty", [&](SwappedDrives& view) {
         fs::remove(on_drive);
         fs::remove(sibling);
         view.devices[drive.string()] = device;
         view.devices[library_.string()] = device + 3;
       },
       true},
      {"the same drive, numbered anew: a deleted file is gone", [&](SwappedDrives& view) {
         fs::remove(on_drive);
         view.devices[drive.string()] = device + 4;
       },
       false},
      {"deleted on the same device", [&](SwappedDrives&) { fs::remove(on_drive); }, false},
      {"every file of the folder deleted on the same device",
       [&](SwappedDrives&) {
         fs::remove(on_drive);
         fs::remove(sibling);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drive);
    fs::create_directories(drive);
    fs::copy_file(saved, on_drive);
    testing::make_plain_jpeg(sibling, "green");
    scan(library_);
    const std::int64_t id = id_of(on_drive);
    EXPECT_EQ(scalar(fmt::format("SELECT file_device FROM media_items WHERE id = {}", id)),
              device_text(device));
    cherish(id);
    const std::string before = everything_about(id);

    SwappedDrives view;
    c.meanwhile(view);
    const ScanOutcome outcome = scan(library_, view);
    EXPECT_EQ(has_row(db_, on_drive), c.a_kept);
    // A drive away was kept but not named: the user heard nothing of it.
    EXPECT_EQ(outcome.out_of_reach, c.a_kept ? std::vector<std::string>{drive.string()} : std::vector<std::string>{});
    if (c.a_kept) {
      EXPECT_EQ(everything_about(id), before);
    }
    sql("DELETE FROM tags; DELETE FROM media_people; DELETE FROM memory_bucket_covers; "
        "DELETE FROM media_items");
  }
}

}  // namespace
}  // namespace sorvi::scan
