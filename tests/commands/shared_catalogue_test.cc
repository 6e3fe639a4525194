// File operations, undo and the watcher on a catalogue that other connections write at
// the same time, as the scan's, the enrichment job's and a script's do: every call
// answers what it did, and nothing the user gave a photo is lost on the way.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "archive_round_trip.h"
#include "commands/organise_commands.h"
#include "core/db/open_database.h"
#include "core/db_engine/catalog_transaction.h"
#include "core/db/media_store.h"
#include "core/scan/file_watcher.h"

namespace sorvi::commands {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Writes the row of one photo on a connection of its own in short transactions until
// destroyed, in the two shapes the jobs write in: the enrichment's (read the row, then
// write it back) and the scan's (a batch of indexed rows in one transaction), with a
// moment between them as the jobs have.
class BusyNeighbour {
 public:
  BusyNeighbour(const fs::path& catalogue, std::string path)
      : thread_([this, catalogue, path = std::move(path)] { run(catalogue, path); }) {}
  ~BusyNeighbour() {
    stop_ = true;
    thread_.join();
  }

  int commits() const { return commits_; }

  // Waits until the neighbour has committed `more` transactions after now.
  bool wrote(int more = 1) {
    const int target = commits_ + more;
    return eventually([&] { return commits_ >= target; });
  }

 private:
  void run(const fs::path& catalogue, const std::string& path) {
    Result<db::CatalogDb> db = db::open_database(catalogue);
    if (!db) return;
    for (int n = 0; !stop_; ++n) {
      Result<std::optional<MediaItem>> row = db::get_media_item_by_path(*db, path);
      if (row && *row) {
        MediaItem item = **row;
        item.aesthetic_score = n % 100;
        const bool written =
            n % 2 == 0 ? db::rewrite_media_item(*db, item).value_or(false)
                       : db::in_one_transaction(*db, [&] {
                           return db::upsert_indexed_media_item(*db, item, {});
                         }).has_value();
        if (written) ++commits_;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> commits_{0};
  std::thread thread_;
};

class SharedCatalogue : public ArchiveRoundTrip {
 protected:
  fs::path catalogue() const { return harness_->data_dir.path() / "sorvi.db"; }

  app::Reply apply(const std::string& from, const std::string& to, const char* action) {
    return harness_->call(
        "apply_sort_plan_cmd",
        Json{{"req",
              {{"entries", {{{"fromPath", from}, {"toPath", to}, {"action", action}}}},
               {"dryRun", false},
               {"collision", "rename"}}}}
            .dump());
  }

  // What the user gave the photo, wherever its file is now.
  std::string given(std::int64_t id) {
    return call("list_sorvi_user_tags_cmd", {{"mediaId", id}}) +
           call("face_list_for_media", {{"mediaId", id}}) +
           call("media_list_manual_people", {{"mediaItemId", id}}) +
           call("memory_bucket_get_covers_batch_cmd", {{"payload", {{"bucketIds", {"2023-06"}}}}});
  }

  std::size_t warnings() const {
    return harness_->events->payloads_of("file-operation-warning").size();
  }

  Json newest_manifest() {
    return Json::parse(call("list_operation_manifests", Json::object())).at(0);
  }
};

// With a second connection committing as the scan and the enrichment do, archive
// failed with "database is locked" in 3 of 3 tries, sometimes after every file had
// moved, and its undo brought the photo back as a new item without its tags, faces,
// names and links, answered as success.
TEST_F(SharedCatalogue, BesideAWriterEveryFileOperationSucceedsAndKeepsEverything) {
  start_library();
  const std::int64_t id = id_of(keeper_);
  cherish(id);
  const std::string before = item_state(id);
  const std::string gifts = given(id);
  const scan::FileWatcher watcher(harness_->events, harness_->state->db,
                                  harness_->state->thumbs_dir,
                                  {.settle_time = std::chrono::milliseconds(100),
                                   .data_folder = scan::DataFolder(harness_->data_dir.path())});
  BusyNeighbour neighbour(catalogue(), other_extra_);
  ASSERT_TRUE(neighbour.wrote());

  const std::string outside = (elsewhere_->path() / "outside" / "keeper.jpg").string();
  const std::string sorted = (library_ / "sorted" / "keeper.jpg").string();
  const std::string renamed = (library_ / "renamed.jpg").string();
  const struct {
    const char* name;
    std::function<app::Reply()> operation;
    std::string placed;  // where the photo is afterwards
    bool keeps_row;      // whether its row follows it there
  } steps[] = {
      {"archive",
       [&] { return harness_->call("archive_media_paths", Json{{"paths", {keeper_}}}.dump()); },
       "", false},
      {"move out of the library", [&] { return apply(keeper_, outside, "move"); }, outside,
       false},
      {"move within the library", [&] { return apply(keeper_, sorted, "move"); }, sorted, true},
      {"copy out of the library", [&] { return apply(keeper_, outside, "copy"); }, keeper_, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const app::Reply done = step.operation();
    ASSERT_TRUE(done.ok) << done.body;
    if (!step.placed.empty()) {
      EXPECT_TRUE(fs::exists(step.placed));
    }
    if (step.keeps_row) {
      EXPECT_EQ(id_of(step.placed), id) << "the row followed the photo";
      EXPECT_EQ(given(id), gifts);
    } else {
      EXPECT_EQ(id_of(keeper_), -1) << "out of the library";
    }
    EXPECT_TRUE(neighbour.wrote());
    const app::Reply undone = harness_->call("undo_last_manifest");
    ASSERT_TRUE(undone.ok) << undone.body;
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(id_of(keeper_), id);
    EXPECT_EQ(item_state(id), before);
    EXPECT_TRUE(neighbour.wrote());
  }

  // The watcher takes the row along when the photo is renamed outside Sorvi, and back.
  fs::rename(keeper_, renamed);
  EXPECT_TRUE(eventually([&] { return id_of(renamed) == id; }));
  EXPECT_EQ(given(id), gifts);
  fs::rename(renamed, keeper_);
  EXPECT_TRUE(eventually([&] { return id_of(keeper_) == id; }));
  EXPECT_EQ(item_state(id), before);
  EXPECT_EQ(warnings(), 0u) << "nothing was left for later";
  EXPECT_EQ(call("get_media_count", Json::object()), "3");
}

// A failed restore was passed over: the photo was indexed again as a new item, and
// marking the undo done dropped the row with its tags, faces, names and links.
TEST_F(SharedCatalogue, AnUndoWhoseRowCannotComeBackKeepsItAsideUntilTheNextOperation) {
  start_library();
  const std::int64_t id = id_of(keeper_);
  cherish(id);
  const std::string before = item_state(id);
  const Json archived = Json::parse(
      Json::parse(call("archive_media_paths", {{"paths", {keeper_, extra_}}})).get<std::string>());
  // The extra does not come back: someone deleted it from the archive.
  fs::remove(archived.at(1).at("toPath").get<std::string>());
  // The catalogue refuses every new row for a while (a full disk, say).
  testing::run_sql(*harness_,
                   "CREATE TEMP TRIGGER refuse_rows BEFORE INSERT ON main.media_items BEGIN "
                   "SELECT RAISE(ABORT, 'database or disk is full'); END");

  EXPECT_THAT(sorvi::testing::rejection(*harness_, "undo_last_manifest"),
              HasSubstr("1 of 2 file operations could not be reversed"));
  EXPECT_TRUE(fs::exists(keeper_)) << "the photo is back";
  EXPECT_EQ(id_of(keeper_), -1) << "not indexed as a new item";
  ASSERT_EQ(warnings(), 1u);
  EXPECT_THAT(harness_->events->payloads_of("file-operation-warning")[0],
              HasSubstr("database or disk is full"));
  const Json partly = newest_manifest();
  EXPECT_EQ(partly.at("undone"), true);
  EXPECT_EQ(partly.at("partlyUndone"), true);

  // The recovery before the next operation (or the listing) puts the row back whole.
  testing::run_sql(*harness_, "DROP TRIGGER temp.refuse_rows");
  EXPECT_EQ(newest_manifest().at("partlyUndone"), false);
  EXPECT_EQ(id_of(keeper_), id);
  EXPECT_EQ(item_state(id), before);
  EXPECT_EQ(id_of(extra_), -1) << "the row of the file that did not come back is gone";
  EXPECT_EQ(call("get_media_count", Json::object()), "2");
}

// The recovery of a partly undone undo put the old row back at its path and deleted the
// row the file had got meanwhile, with the tag the user gave it since; had the file been
// replaced by another picture, the old tags and faces landed on that picture.
TEST_F(SharedCatalogue, TheRecoveryPutsARowBackOnlyOntoItsPictureKeepingWhatWasGivenSince) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "the file replaced meanwhile"
                          : "the file indexed and tagged meanwhile");
    start_library();
    const std::int64_t id = id_of(keeper_);
    cherish(id);
    // What the photo holds but its tags, whose ids are not kept (the newer row's took one).
    const auto all_but_tags = [&](std::int64_t of) {
      std::string state = item_state(of);
      const std::string tags = call("list_sorvi_user_tags_cmd", {{"mediaId", of}});
      return state.erase(state.find(tags), tags.size());
    };
    const std::string before = all_but_tags(id);
    call("archive_media_paths", {{"paths", {keeper_}}});
    testing::run_sql(*harness_,
                     "CREATE TEMP TRIGGER refuse_rows BEFORE INSERT ON main.media_items BEGIN "
                     "SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The file comes back; its row cannot yet, and waits aside.
    ASSERT_TRUE(harness_->call("undo_last_manifest").ok);
    ASSERT_TRUE(fs::exists(keeper_));
    ASSERT_EQ(newest_manifest().at("partlyUndone"), true);
    testing::run_sql(*harness_, "DROP TRIGGER temp.refuse_rows");

    // Meanwhile the file gets a row of its own, which the user tags.
    if (replaced) {
      fs::remove(keeper_);
      sorvi::testing::make_picture(keeper_, {"-size", "40x30", "gradient:green-yellow"});
    }
    index({keeper_});
    const std::int64_t newer = id_of(keeper_);
    ASSERT_NE(newer, id);
    call("add_sorvi_user_tag_cmd", {{"mediaId", newer}, {"tagValue", "since"}});

    // The listing's recovery settles the rows left aside.
    EXPECT_EQ(newest_manifest().at("partlyUndone"), false);
    const std::string tags = call("list_sorvi_user_tags_cmd", {{"mediaId", id_of(keeper_)}});
    EXPECT_THAT(tags, HasSubstr("since"));
    if (replaced) {
      EXPECT_EQ(id_of(keeper_), newer) << "the other picture keeps its own row";
      EXPECT_THAT(tags, Not(HasSubstr("holiday")));
      EXPECT_EQ(call("face_list_for_media", {{"mediaId", newer}}), "[]");
    } else {
      EXPECT_EQ(id_of(keeper_), id) << "its own picture takes its row back";
      EXPECT_THAT(tags, HasSubstr("holiday"));
      EXPECT_EQ(all_but_tags(id), before);
    }
    EXPECT_EQ(call("get_media_count", Json::object()), "3");
  }
}

// Archives whose catalogue step failed after every file had moved answered with the
// database's error, though an undoable manifest was stored; at times the rows stayed
// in the library for files then in the archive.
TEST_F(SharedCatalogue, AnOperationWhoseCatalogueCannotFollowAnswersWhatItDid) {
  enum class Finish { kNextOperation, kStart };
  for (const Finish finish : {Finish::kNextOperation, Finish::kStart}) {
    SCOPED_TRACE(finish == Finish::kStart ? "finished at start" : "finished by the next one");
    start_library();
    const std::int64_t id = id_of(keeper_);
    cherish(id);
    const std::string before = item_state(id);
    testing::run_sql(*harness_,
                     "CREATE TEMP TRIGGER refuse_manifests BEFORE INSERT ON main.operation_manifests "
                     "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");

    const Json moved = Json::parse(
        Json::parse(call("archive_media_paths", {{"paths", {keeper_}}})).get<std::string>());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(fs::exists(keeper_));
    EXPECT_TRUE(fs::exists(moved.at(0).at("toPath").get<std::string>()));
    EXPECT_EQ(id_of(keeper_), -1) << "no row in the library for a file in the archive";
    ASSERT_EQ(warnings(), 1u);
    EXPECT_THAT(harness_->events->payloads_of("file-operation-warning")[0],
                HasSubstr("disk I/O error"));

    testing::run_sql(*harness_, "DROP TRIGGER temp.refuse_manifests");
    if (finish == Finish::kStart) {
      finish_interrupted_operations(
          AppHandle{.events = harness_->events, .dialogs = harness_->dialogs}, *harness_->state);
    }
    EXPECT_EQ(newest_manifest().at("canUndo"), true);
    EXPECT_EQ(id_of(keeper_), -1);
    call("undo_last_manifest", Json::object());
    EXPECT_EQ(id_of(keeper_), id);
    EXPECT_EQ(item_state(id), before);
  }
}

// A plan that moved photos within the library left their rows at the old paths until
// the watcher (if it ran) or the next scan found them.
TEST_F(SharedCatalogue, APlanTakesTheRowsOfFilesItMovesWithinTheLibraryAlong) {
  start_library();
  const std::int64_t id = id_of(keeper_);
  cherish(id);
  const std::string gifts = given(id);
  const std::string sorted = (library_ / "2023" / "keeper.jpg").string();
  ASSERT_TRUE(apply(keeper_, sorted, "move").ok);
  EXPECT_EQ(id_of(sorted), id);
  EXPECT_EQ(id_of(keeper_), -1);
  EXPECT_EQ(given(id), gifts);
  const Json item = Json::parse(call("get_media_item_by_id_cmd", {{"id", id}}));
  EXPECT_EQ(item.at("fileName"), "keeper.jpg");
  EXPECT_TRUE(fs::exists(item.at("thumbnailPath").get<std::string>())) << "its thumbnail too";
  // The next scan finds everything where the plan left it.
  index({sorted});
  EXPECT_EQ(id_of(sorted), id);
  EXPECT_EQ(call("get_media_count", Json::object()), "3");
}

// `count` small photos of distinct content in `folder`, made by one ImageMagick run.
std::vector<std::string> make_photos(const fs::path& folder, int count) {
  fs::create_directories(folder);
  std::vector<std::string> argv = {sorvi::testing::kConvert, "-size", "64x48"};
  for (int i = 0; i < count; ++i) {
    argv.insert(argv.end(), {"-seed", std::to_string(i + 1), "plasma:"});
  }
  argv.insert(argv.end(), {"+adjoin", (folder / "photo %03d.jpg").string()});
  sorvi::testing::run_ok(argv);
  std::vector<std::string> photos;
  for (int i = 0; i < count; ++i) {
    photos.push_back((folder / fmt::format("photo {:03}.jpg", i)).string());
  }
  return photos;
}

// Waits for the "scan-done" of the session.
bool scan_ended(const RecordingEventSink& events, std::string_view session) {
  return eventually([&] {
    return std::ranges::any_of(events.payloads_of("scan-done"), [&](const std::string& payload) {
      return Json::parse(payload).at("sessionId") == session;
    });
  });
}

// A scan running beside an archive left rows in the library for files then in the
// archive (seeded or indexed from what it had read before they moved), and the undo
// beside it gave the files that came back new rows.
TEST(SharedLibrary, AScanBesideAnArchiveAndItsUndoLeavesLibraryArchiveAndCatalogueAgreeing) {
  sorvi::testing::DispatchHarness harness;
  const sorvi::testing::ScratchDir elsewhere;
  const fs::path library = elsewhere.path() / "library";
  const std::vector<std::string> photos = make_photos(library, 240);
  const auto call = [&](std::string_view command, const Json& arguments) {
    return sorvi::testing::answer(harness, command, arguments.dump());
  };
  call("add_library_folder", {{"path", library.string()}});
  call("start_scan", {{"paths", {library.string()}}, {"sessionId", "first"}});
  ASSERT_TRUE(scan_ended(*harness.events, "first"));
  std::map<std::string, std::int64_t> ids;
  for (const Json& item : Json::parse(call("get_media_items", {{"offset", 0}, {"limit", 1000}, {"sortBy", "name"}, {"ascending", true}}))) {
    ids[item.at("filePath")] = item.at("id");
  }
  ASSERT_EQ(ids.size(), photos.size());
  const std::vector<std::string> archived(photos.begin(), photos.begin() + 80);
  for (const std::string& photo : archived) {
    call("add_sorvi_user_tag_cmd", {{"mediaId", ids[photo]}, {"tagValue", "kept"}});
  }
  // Every file changed since: the next scan reads each of them again.
  for (const std::string& photo : photos) {
    fs::last_write_time(photo, fs::last_write_time(photo) - std::chrono::hours(1));
  }

  call("start_scan", {{"paths", {library.string()}}, {"sessionId", "second"}});
  ASSERT_TRUE(harness.events->wait_for("scan-seeded", std::chrono::minutes(1)));
  const Json moved = Json::parse(
      Json::parse(call("archive_media_paths", {{"paths", archived}})).get<std::string>());
  EXPECT_EQ(moved.size(), archived.size());
  const std::string archive_folder =
      fs::path(moved.at(0).at("toPath").get<std::string>()).parent_path().string();
  call("undo_last_manifest", Json::object());
  ASSERT_TRUE(scan_ended(*harness.events, "second"));

  // The library folder, the archive folder and the catalogue agree.
  std::set<std::string> on_disk;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(library)) {
    on_disk.insert(entry.path().string());
  }
  EXPECT_EQ(on_disk, std::set<std::string>(photos.begin(), photos.end()));
  EXPECT_TRUE(!fs::exists(archive_folder) || fs::is_empty(archive_folder));
  const Json rows = Json::parse(call("get_media_items", {{"offset", 0}, {"limit", 1000}, {"sortBy", "name"}, {"ascending", true}}));
  std::set<std::string> catalogued;
  for (const Json& item : rows) {
    const std::string path = item.at("filePath");
    EXPECT_TRUE(catalogued.insert(path).second) << "one row per file: " << path;
    EXPECT_EQ(item.at("id"), ids[path]) << path << " kept its id";
  }
  EXPECT_EQ(catalogued, on_disk);
  for (const std::string& photo : archived) {
    EXPECT_THAT(call("list_sorvi_user_tags_cmd", {{"mediaId", ids[photo]}}), HasSubstr("kept"))
        << photo;
  }
}

}  // namespace
}  // namespace sorvi::commands
