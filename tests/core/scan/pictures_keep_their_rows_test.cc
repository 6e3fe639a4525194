// What a user gave a photo (its tags, its protection, its faces with their people's
// names) stays with the picture through the renames and moves the catalogue learns of
// late or only by a scan: folders renamed one after another while a scan starts, byte-
// identical copies, names swapped or rotated, a photo saved over another through a
// temporary file, a backup kept before an edit, a photo moved out of the library and
// back. Each case is played with Sorvi closed (a scan afterwards), under the file
// watcher, or under the watcher with a scan started within the watcher's settle time;
// every row is checked (id, path, content hash, what the user gave it) once the rows
// whose pictures were nowhere have waited for them, and again after one more scan.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/db/face_store.h"
#include "core/db/library_roots.h"
#include "core/db/media_edits.h"
#include "core/db/open_database.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"
#include "core/scan/file_watcher.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_job.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Watch {
  kClosed,          // nothing watches; a scan runs after the change
  kWatcher,         // the watcher alone sees the change
  kWatcherAndScan,  // the watcher sees it and a scan starts `scan_gap` after it
};

// A file of the library before the change. Files with a label are catalogued and given
// something by the user; the label names their original row below. A copy's face shows
// the same person in the same place as its original's.
struct File {
  std::string path;  // below the library folder
  bool cherished = true;
  std::string copy_of;  // a byte-identical copy of this file, with the same time
};

// A row expected after the change: the file at `path`, with the id of the original row
// of `row_of` (empty for a new item) and what the user gave the rows of `data`.
struct Expected {
  std::string path;
  std::string row_of;
  std::vector<std::string> data;
};

class Library;
using Change = std::function<void(Library&)>;

struct Case {
  std::string name;
  Watch watch;
  std::vector<File> files;
  Change change;
  std::vector<Expected> expected;
  std::chrono::milliseconds scan_gap{0};
};

// What a change may do besides moving files: wait, write a file, scan (with Sorvi
// closed, a scan between two changes stands for an earlier session).
class Library {
 public:
  explicit Library(fs::path root, std::function<void()> scan)
      : root_(std::move(root)), scan_(std::move(scan)) {}

  fs::path at(const std::string& path) const { return root_ / path; }
  void rename(const std::string& from, const std::string& to) const {
    fs::create_directories(at(to).parent_path());
    fs::rename(at(from), at(to));
  }
  // `cp -p`: the copy keeps the file's time.
  void copy(const std::string& from, const std::string& to) const {
    fs::copy_file(at(from), at(to));
    fs::last_write_time(at(to), fs::last_write_time(at(from)));
  }
  // Out of every library folder, and back.
  void move_out(const std::string& path) const {
    fs::create_directories(outside());
    fs::rename(at(path), outside() / fs::path(path).filename());
  }
  void move_back(const std::string& name, const std::string& path) const {
    fs::create_directories(at(path).parent_path());
    fs::rename(outside() / name, at(path));
  }
  void write_new_picture(const std::string& path) const {
    testing::make_plain_jpeg(at(path), "orange", "56x40");
  }
  void scan() const { scan_(); }

 private:
  fs::path outside() const { return root_.parent_path() / "outside"; }

 public:

 private:
  const fs::path root_;
  const std::function<void()> scan_;
};

class PicturesKeepTheirRowsTest : public testing::CatalogTest,
                                  public ::testing::WithParamInterface<Case> {
 protected:
  PicturesKeepTheirRowsTest() {
    Result<db::CatalogDb> shared = db::open_database(dir_ / "sorvi.db");
    if (!shared) throw std::runtime_error(shared.error().full_text());
    shared_ = db::make_shared_db(std::move(*shared));
    fs::create_directories(root_);
    if (!db::add_library_root(db_, root_.string())) throw std::runtime_error("add root");
  }

  // With `wait` none, every row whose picture is nowhere settles now, as when its wait is
  // over.
  void scan(std::chrono::seconds wait = kGoneRowsWait) {
    const std::vector<std::string> roots = {root_.string()};
    RecordingEventSink events;
    const Result<ScanOutcome> outcome = run_library_scan(
        db_, roots, thumbs_, events, "s", ScanOptions{.workers = 2, .gone_rows_wait = wait});
    ASSERT_TRUE(outcome) << outcome.error().full_text();
  }

  std::int64_t rows_waiting() {
    return std::stoll(scalar(
        "SELECT COUNT(*) FROM archived_media_items WHERE substr(archive_id, 1, 5) = 'gone '"));
  }

  void make_files(const std::vector<File>& files) {
    std::map<std::string, std::int64_t> times;
    std::int64_t time = 1714558000;
    for (const File& file : files) {
      const fs::path path = root_ / file.path;
      if (file.copy_of.empty()) {
        testing::make_plain_jpeg(path, "teal");
        times[file.path] = time += 60;
      } else {
        fs::create_directories(path.parent_path());
        fs::copy_file(root_ / file.copy_of, path);
        times[file.path] = times.at(file.copy_of);
      }
      testing::set_file_time(path, times[file.path]);
    }
  }

  // A tag named after the label, protection, and a face of the picture's person: the
  // label's, or the original's for a copy.
  void cherish(const File& file) {
    const std::string& label = file.path;
    const std::string& person_label = file.copy_of.empty() ? label : file.copy_of;
    const std::int64_t id = testing::row_of(db_, root_ / label).id;
    ASSERT_TRUE(db::add_sorvi_user_tag(db_, id, label));
    ASSERT_TRUE(db::update_protected(db_, id, true));
    if (!people_.contains(person_label)) {
      const Result<std::int64_t> person = db::insert_person(db_, "P " + person_label);
      ASSERT_TRUE(person);
      people_[person_label] = *person;
    }
    ASSERT_TRUE(db::insert_face_instance(db_, id, "[1,2,3,4]", std::string("\x01\x02", 2),
                                         people_[person_label], std::nullopt, std::nullopt));
    ids_[label] = id;
    person_of_[label] = "P " + person_label;
  }

  // Waits until the watcher has handled every change, stays quiet for a settle time, and
  // has settled every row that waited for its picture.
  void wait_for_watcher() {
    const auto batches = [&] { return events_->payloads_of("library-files-changed").size(); };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::size_t seen = batches();
    do {
      std::this_thread::sleep_for(kSettle + 900ms);
      const std::size_t now = batches();
      if (now == seen && now > batches_before_ && rows_waiting() == 0) return;
      seen = now;
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the watcher never settled";
  }

  // Every row: its path, whose row it is, whether its hash is its file's, and what the
  // user gave it.
  std::vector<std::string> rows() {
    std::map<std::int64_t, std::string> labels;
    for (const auto& [label, id] : ids_) labels[id] = label;
    std::vector<std::string> described;
    auto connection = db_.lock();
    Result<db::Statement> select = connection->prepare(
        "SELECT m.id, m.file_path, COALESCE(m.file_hash, ''), COALESCE(m.is_protected, 0), "
        "COALESCE((SELECT group_concat(tag_value, ',') FROM (SELECT tag_value FROM tags WHERE "
        "media_id = m.id ORDER BY tag_value)), ''), COALESCE((SELECT group_concat(display_name, "
        "',') FROM (SELECT p.display_name FROM face_instances f JOIN people p ON p.id = "
        "f.person_id WHERE f.media_item_id = m.id ORDER BY p.display_name)), '') FROM "
        "media_items m ORDER BY m.file_path");
    EXPECT_TRUE(select);
    while (select && select->step().value_or(false)) {
      const std::int64_t id = *select->column_int(0);
      const fs::path path = *select->column_text(1);
      const std::string hash = *select->column_text(2);
      const std::string whose = labels.contains(id) ? "row of " + labels[id] : "new row";
      std::error_code missing;
      const std::string content = !fs::exists(path, missing) ? "no file"
                                  : hash == testing::sha256sum(path) ? "hash of its file"
                                                                     : "hash of another content";
      described.push_back(fmt::format("{}: {}, {}, protected {}, tags [{}], faces [{}]",
                                      fs::relative(path, root_).string(), whose, content,
                                      *select->column_int(3), *select->column_text(4),
                                      *select->column_text(5)));
    }
    return described;
  }

  std::vector<std::string> expected_rows(const std::vector<Expected>& expected) {
    std::vector<std::string> described;
    for (const Expected& e : expected) {
      std::vector<std::string> data = e.data;
      std::ranges::sort(data);
      // One face per person: copies of one picture show their person once.
      std::set<std::string> people;
      for (const std::string& label : data) people.insert(person_of_.at(label));
      described.push_back(fmt::format(
          "{}: {}, hash of its file, protected {}, tags [{}], faces [{}]", e.path,
          e.row_of.empty() ? "new row" : "row of " + e.row_of, data.empty() ? 0 : 1,
          fmt::join(data, ","), fmt::join(people, ",")));
    }
    std::ranges::sort(described);
    return described;
  }

  static constexpr std::chrono::milliseconds kSettle{2200};
  // Longer than a photo stays out of the library in these cases, and the settle time.
  static constexpr std::chrono::seconds kWait{8};

  const fs::path root_ = dir_ / "library";
  const fs::path thumbs_ = dir_ / "thumbs";
  db::SharedDb shared_;
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
  std::map<std::string, std::int64_t> ids_;
  std::map<std::string, std::int64_t> people_;        // by the label of the picture's original
  std::map<std::string, std::string> person_of_;      // by label
  std::size_t batches_before_ = 0;
};

TEST_P(PicturesKeepTheirRowsTest, EveryRowStaysWithItsPicture) {
  const Case& c = GetParam();
  make_files(c.files);
  scan();
  for (const File& file : c.files) {
    if (file.cherished) cherish(file);
  }
  Library library(root_, [&] { scan(); });
  {
    std::unique_ptr<FileWatcher> watcher;
    if (c.watch != Watch::kClosed) {
      watcher = std::make_unique<FileWatcher>(
          events_, shared_, thumbs_,
          WatcherOptions{.settle_time = kSettle, .gone_rows_wait = kWait});
    }
    batches_before_ = events_->payloads_of("library-files-changed").size();
    c.change(library);
    if (c.watch == Watch::kWatcherAndScan) {
      std::this_thread::sleep_for(c.scan_gap);
      scan();
    }
    if (c.watch == Watch::kClosed) {
      scan();
      scan(0s);
    } else {
      wait_for_watcher();
    }
  }
  const std::vector<std::string> expected = expected_rows(c.expected);
  EXPECT_EQ(rows(), expected);
  // A later scan keeps it so.
  scan();
  EXPECT_EQ(rows(), expected);
}

// The cases, each under the ways of watching that it is played in.
std::vector<Case> cases() {
  std::vector<Case> all;
  const auto each_watch = [&](const std::string& name, std::vector<Watch> watches,
                              const std::vector<File>& files, const Change& change,
                              const std::vector<Expected>& expected) {
    for (const Watch watch : watches) {
      const char* how = watch == Watch::kClosed ? "Closed" : "Watched";
      all.push_back({name + how, watch, files, change, expected});
    }
  };

  // Folder "b" renamed to "c", then "a" to "b", and a scan within the settle time; both
  // folders hold a file of one name.
  for (const int gap : {0, 1, 2}) {
    all.push_back({fmt::format("ChainedFolderRenamesWithAScanAfter{}s", gap),
                   Watch::kWatcherAndScan,
                   {{"a/x1.jpg"}, {"a/x2.jpg"}, {"a/same.jpg"}, {"b/y1.jpg"}, {"b/y2.jpg"},
                    {"b/same.jpg"}},
                   [](Library& l) {
                     l.rename("b", "c");
                     l.rename("a", "b");
                   },
                   {{"b/x1.jpg", "a/x1.jpg", {"a/x1.jpg"}},
                    {"b/x2.jpg", "a/x2.jpg", {"a/x2.jpg"}},
                    {"b/same.jpg", "a/same.jpg", {"a/same.jpg"}},
                    {"c/y1.jpg", "b/y1.jpg", {"b/y1.jpg"}},
                    {"c/y2.jpg", "b/y2.jpg", {"b/y2.jpg"}},
                    {"c/same.jpg", "b/same.jpg", {"b/same.jpg"}}},
                   std::chrono::seconds(gap)});
  }
  each_watch("ChainedFolderRenames", {Watch::kClosed, Watch::kWatcher},
             {{"a/x1.jpg"}, {"a/same.jpg"}, {"b/y1.jpg"}, {"b/same.jpg"}},
             [](Library& l) {
               l.rename("b", "c");
               l.rename("a", "b");
             },
             {{"b/x1.jpg", "a/x1.jpg", {"a/x1.jpg"}},
              {"b/same.jpg", "a/same.jpg", {"a/same.jpg"}},
              {"c/y1.jpg", "b/y1.jpg", {"b/y1.jpg"}},
              {"c/same.jpg", "b/same.jpg", {"b/same.jpg"}}});
  // A photo imported twice with its time kept; one copy moved under a new name.
  each_watch("IdenticalCopyMovedUnderANewName", {Watch::kClosed, Watch::kWatcher},
             {{"x/p.jpg"}, {"y/p.jpg", true, "x/p.jpg"}},
             [](Library& l) { l.rename("y/p.jpg", "z/q.jpg"); },
             {{"x/p.jpg", "x/p.jpg", {"x/p.jpg"}}, {"z/q.jpg", "y/p.jpg", {"y/p.jpg"}}});
  each_watch("TwoNamesSwapped", {Watch::kClosed, Watch::kWatcher}, {{"a.jpg"}, {"b.jpg"}},
             [](Library& l) {
               l.rename("a.jpg", "t.tmp");
               l.rename("b.jpg", "a.jpg");
               l.rename("t.tmp", "b.jpg");
             },
             {{"a.jpg", "b.jpg", {"b.jpg"}}, {"b.jpg", "a.jpg", {"a.jpg"}}});
  each_watch("ThreeNamesRotated", {Watch::kClosed, Watch::kWatcher},
             {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}},
             [](Library& l) {
               l.rename("a.jpg", "t.tmp");
               l.rename("c.jpg", "a.jpg");
               l.rename("b.jpg", "c.jpg");
               l.rename("t.tmp", "b.jpg");
             },
             {{"a.jpg", "c.jpg", {"c.jpg"}},
              {"b.jpg", "a.jpg", {"a.jpg"}},
              {"c.jpg", "b.jpg", {"b.jpg"}}});
  // An editor saves "a0_tmp.jpg" and later renames it onto "a0.jpg": the edited picture
  // keeps the original's row, as an edit in place does. With Sorvi closed, the temporary
  // file was catalogued by an earlier session.
  const std::vector<File> original = {{"a0.jpg"}, {"other.jpg"}};
  const std::vector<Expected> edited_in_place = {{"a0.jpg", "a0.jpg", {"a0.jpg"}},
                                                 {"other.jpg", "other.jpg", {"other.jpg"}}};
  all.push_back({"EditorSavesThroughATemporaryFileClosed", Watch::kClosed, original,
                 [](Library& l) {
                   l.write_new_picture("a0_tmp.jpg");
                   l.scan();
                   l.rename("a0_tmp.jpg", "a0.jpg");
                 },
                 edited_in_place});
  for (const int seconds : {0, 5}) {
    all.push_back({fmt::format("EditorSavesThroughATemporaryFileThatLived{}sWatched", seconds),
                   Watch::kWatcher, original,
                   [seconds](Library& l) {
                     l.write_new_picture("a0_tmp.jpg");
                     std::this_thread::sleep_for(std::chrono::seconds(seconds));
                     l.rename("a0_tmp.jpg", "a0.jpg");
                   },
                   edited_in_place});
  }
  // A photo the user gave something renamed over another photo replaces that picture:
  // it keeps its row, and the replaced picture's tags and faces go with it, whether the
  // user gave it something or not. Before, the replaced row stayed and took on the other
  // row's data, its face boxes drawn on a picture where that person is not.
  each_watch("AGivenPhotoRenamedOverAnUngivenOne", {Watch::kClosed, Watch::kWatcher},
             {{"a.jpg", false}, {"b.jpg"}}, [](Library& l) { l.rename("b.jpg", "a.jpg"); },
             {{"a.jpg", "b.jpg", {"b.jpg"}}});
  each_watch("AGivenPhotoRenamedOverAnotherGivenOne", {Watch::kClosed, Watch::kWatcher},
             {{"a.jpg"}, {"b.jpg"}}, [](Library& l) { l.rename("b.jpg", "a.jpg"); },
             {{"a.jpg", "b.jpg", {"b.jpg"}}});
  // A backup kept with `cp -p`, then the photo edited in place: the edited photo keeps
  // its row; the backup is a new item. Before, the row went to the backup (and under the
  // watcher too when the copy and the edit came within a settle time).
  const auto keep_original_then_edit = [](Library& l) {
    l.copy("photo.jpg", "photo_original.jpg");
    l.write_new_picture("photo.jpg");
  };
  const std::vector<Expected> edited_keeps_its_row = {
      {"photo.jpg", "photo.jpg", {"photo.jpg"}}, {"photo_original.jpg", "", {}}};
  each_watch("KeepTheOriginalThenEdit", {Watch::kClosed, Watch::kWatcher},
             {{"photo.jpg"}, {"other.jpg"}}, keep_original_then_edit,
             {edited_keeps_its_row[0], edited_keeps_its_row[1],
              {"other.jpg", "other.jpg", {"other.jpg"}}});
  all.push_back({"KeepTheOriginalThenEditFourSecondsLaterWatched", Watch::kWatcher,
                 {{"photo.jpg"}},
                 [](Library& l) {
                   l.copy("photo.jpg", "photo_original.jpg");
                   std::this_thread::sleep_for(4s);
                   l.write_new_picture("photo.jpg");
                 },
                 edited_keeps_its_row});
  // Two identical copies, each given its tag and the same person's face in the same
  // place: one deleted, or moved onto the other. The survivor holds both tags and the
  // face once; before, it held the face twice (deleted), or lost the other copy's tag
  // and face with Sorvi closed while the watcher merged them (moved onto it).
  const std::vector<File> twins = {{"a.jpg"}, {"b.jpg", true, "a.jpg"}};
  each_watch("OneOfTwoIdenticalCopiesDeleted", {Watch::kClosed, Watch::kWatcher}, twins,
             [](Library& l) { fs::remove(l.at("b.jpg")); },
             {{"a.jpg", "a.jpg", {"a.jpg", "b.jpg"}}});
  each_watch("AnIdenticalCopyMovedOntoItsTwin", {Watch::kClosed, Watch::kWatcher}, twins,
             [](Library& l) { l.rename("b.jpg", "a.jpg"); },
             {{"a.jpg", "a.jpg", {"a.jpg", "b.jpg"}}});
  // A photo moved out of the library and back four seconds later under a new name, with
  // an identical copy elsewhere in the library: it keeps its row. Before, under the
  // watcher its row went to the copy and the photo came back as a new, empty item.
  const auto out_and_back = [](Library& l) {
    l.move_out("p.jpg");
    std::this_thread::sleep_for(4s);
    l.move_back("p.jpg", "back/q.jpg");
  };
  const std::vector<File> photo_and_copy = {{"p.jpg"}, {"copies/p.jpg", false, "p.jpg"}};
  const std::vector<Expected> back_with_its_row = {{"back/q.jpg", "p.jpg", {"p.jpg"}},
                                                   {"copies/p.jpg", "", {}}};
  each_watch("MovedOutAndBackUnderANewNameBesideACopy", {Watch::kClosed, Watch::kWatcher},
             photo_and_copy, out_and_back, back_with_its_row);
  all.push_back({"MovedOutAndBackUnderANewNameBesideACopyWithAScanBetweenClosed", Watch::kClosed,
                 photo_and_copy,
                 [](Library& l) {
                   l.move_out("p.jpg");
                   l.scan();
                   l.move_back("p.jpg", "back/q.jpg");
                 },
                 back_with_its_row});
  return all;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Paths, PicturesKeepTheirRowsTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace sorvi::scan
