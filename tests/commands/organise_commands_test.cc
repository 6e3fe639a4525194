// The sort-plan, apply, archive, undo and manifest-list commands through the
// dispatcher: the JSON the front end receives and the texts that reject its calls.

#include "commands/organise_commands.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "app/app_state_factory.h"
#include "app/command_table.h"
#include "command_fixture.h"
#include "core/db/archived_media.h"
#include "core/db/face_store.h"
#include "core/organise/plan_records.h"
#include "core/scan/file_watcher.h"
#include "gated_file_system.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::commands {
namespace {

using testing::add_media;
using testing::answer;
using testing::DispatchHarness;
using testing::photo_at;
using testing::rejection;
using ::testing::HasSubstr;

std::string json_text(std::string_view text) { return Json(text).dump(); }

class OrganiseCommands : public ::testing::Test {
 protected:
  // A small picture in the library folder, catalogued; its path.
  std::string picture(std::string_view name, std::optional<std::string> captured_at = std::nullopt) {
    const std::filesystem::path path = library_ / name;
    std::filesystem::create_directories(path.parent_path());
    sorvi::testing::make_picture(path, {"-size", "8x6", "xc:gray"});
    MediaItem item = photo_at(path.string());
    item.captured_at = std::move(captured_at);
    add_media(harness_, item);
    return path.string();
  }

  std::string plan(std::string_view pattern, std::int64_t limit, std::int64_t offset = 0) {
    return answer(harness_, "build_sort_plan_cmd",
                  fmt::format(R"({{"req":{{"pattern":{},"destRoot":{},"offset":{},"limit":{}}}}})",
                              json_text(pattern), json_text(destination_.string()), offset, limit));
  }

  // Applies a plan (a JSON array of entries); the answer as the front end reads it.
  app::Reply apply(std::string_view entries, std::string_view extra = R"("dryRun":false)") {
    return harness_.call("apply_sort_plan_cmd", fmt::format(R"({{"req":{{"entries":{},{}}}}})", entries, extra));
  }

  Json manifests() { return Json::parse(answer(harness_, "list_operation_manifests")); }

  DispatchHarness harness_;
  // Outside the data folder, where no plan may place a file.
  sorvi::testing::ScratchDir elsewhere_;
  const std::filesystem::path library_ = elsewhere_.path() / "library";
  const std::filesystem::path destination_ = elsewhere_.path() / "sorted";
};

TEST_F(OrganiseCommands, TemplatesAreTheFivePresets) {
  EXPECT_EQ(Json::parse(answer(harness_, "get_sort_templates"))[2].dump(),
            R"({"id":"camera","label":"Camera model / date","pattern":"{camera}/{year}-{month}"})");
  EXPECT_EQ(Json::parse(answer(harness_, "get_sort_templates")).size(), 5u);
}

TEST_F(OrganiseCommands, APlanCoversAPageNewestFirst) {
  picture("a.jpg", "2021-01-01T00:00:00+00:00");
  picture("b.jpg", "2023-01-01T00:00:00+00:00");
  picture("c.jpg");
  // A limit below 1 plans one item; keys in their order.
  EXPECT_EQ(plan("{year}", 0), fmt::format(R"([{{"fromPath":{},"toPath":{},"action":"copy"}}])",
                                          json_text((library_ / "b.jpg").string()),
                                          json_text((destination_ / "2023/b.jpg").string())));
  const Json all = Json::parse(plan("{year}", 10, -5));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]["toPath"], (destination_ / "2021/a.jpg").string());
  EXPECT_EQ(all[2]["fromPath"], (library_ / "c.jpg").string()) << "undated items come last";
  EXPECT_EQ(rejection(harness_, "build_sort_plan_cmd",
                      R"({"req":{"pattern":"{year}","destRoot":"sorted","offset":0,"limit":1}})"),
            "destination folder must be an absolute path: \"sorted\"");
}

TEST_F(OrganiseCommands, ApplyingStoresTheManifestItAnswers) {
  const std::string a = picture("x/a.jpg");
  picture("y/a.jpg");
  const std::string entries = plan("", 10);

  // A dry run answers the plan itself and stores nothing.
  const app::Reply dry = apply(entries, R"("dryRun":true,"collision":"skip")");
  ASSERT_TRUE(dry.ok) << dry.body;
  EXPECT_EQ(Json::parse(Json::parse(dry.body).get<std::string>()), Json::parse(entries));
  EXPECT_TRUE(manifests().empty());

  // "Skip" is not "skip": the second a.jpg gets a free name.
  const app::Reply applied = apply(entries, R"("dryRun":false,"collision":"Skip")");
  ASSERT_TRUE(applied.ok) << applied.body;
  const Json ops = Json::parse(Json::parse(applied.body).get<std::string>());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1]["toPath"], (destination_ / "a_1.jpg").string());
  const Json listed = manifests();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["action"], "copy");
  EXPECT_EQ(listed[0]["fileCount"], 2);
  EXPECT_EQ(listed[0]["canUndo"], true);

  EXPECT_EQ(rejection(harness_, "undo_manifest", R"({"manifestId":"older"})"),
            "Undo the most recent action first.");
  EXPECT_EQ(answer(harness_, "undo_manifest", fmt::format(R"({{"manifestId":{}}})", listed[0]["id"].dump())),
            listed[0]["id"].dump());
  EXPECT_FALSE(std::filesystem::exists(destination_ / "a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_EQ(rejection(harness_, "undo_last_manifest"), "No manifest to undo");
  EXPECT_EQ(manifests()[0]["undone"], true);
}

TEST_F(OrganiseCommands, ArchivingDropsTheRowsOfArchivedFilesOnlyAndUndoBringsThemBack) {
  const std::string a = picture("a.jpg");
  const std::string missing = (library_ / "missing.jpg").string();
  add_media(harness_, photo_at(missing));
  ASSERT_EQ(answer(harness_, "get_media_count"), "2");

  const std::string text = Json::parse(answer(harness_, "archive_media_paths",
                                              fmt::format(R"({{"paths":[{},{}]}})", json_text(a), json_text(missing))))
                               .get<std::string>();
  const Json ops = Json::parse(text);
  ASSERT_EQ(ops.size(), 1u);
  const std::string archived = ops[0]["toPath"];
  EXPECT_TRUE(std::regex_match(archived, std::regex(".*/Sorvi_Archive/[0-9]{8}_[0-9]{6}/a\\.jpg")))
      << archived;
  EXPECT_EQ(answer(harness_, "get_media_count"), "1") << "the missing file's row stays";
  EXPECT_EQ(manifests()[0]["action"], "archive");

  ASSERT_TRUE(harness_.call("undo_last_manifest").ok);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_EQ(answer(harness_, "get_media_count"), "2") << "indexed again";

  // Nothing to archive leaves nothing to undo.
  const std::filesystem::path parent = harness_.data_dir / "chosen";
  EXPECT_EQ(answer(harness_, "archive_media_paths",
                   fmt::format(R"({{"paths":[],"archiveParent":{}}})", json_text(parent.string()))),
            R"("[]")");
  EXPECT_EQ(manifests().size(), 1u);
  EXPECT_EQ(manifests()[0]["undone"], true);
}

// Archive, then undo, through the commands the grid, the clean-up screen and the
// activity screen use: the photo must come back as it was, and be nowhere while away.
class ArchiveRoundTrip : public ::testing::Test {
 protected:
  // A dated, placed photo and two copies of its bytes in a new data folder, catalogued
  // as the watcher does.
  // `file_system`: what the file operations move files through (the real one when none).
  void start_library(std::shared_ptr<organise::FileSystem> file_system = nullptr) {
    harness_ = std::make_unique<DispatchHarness>(app::standard_command_table(), true,
                                                 [&](AppState& state) {
                                                   if (file_system) state.file_system = file_system;
                                                 });
    // Outside the data folder, which is never catalogued.
    elsewhere_ = std::make_unique<sorvi::testing::ScratchDir>();
    library_ = elsewhere_->path() / "library";
    keeper_ = (library_ / "keeper.jpg").string();
    extra_ = (library_ / "extra.jpg").string();
    other_extra_ = (library_ / "other extra.jpg").string();
    std::filesystem::create_directories(library_);
    sorvi::testing::make_picture(keeper_, {"-size", "32x24", "gradient:red-blue"});
    sorvi::testing::run_ok({sorvi::testing::kExiftool, "-q", "-overwrite_original",
                            "-DateTimeOriginal=2023:06:01 14:03:22", "-GPSLatitude=60.17",
                            "-GPSLatitudeRef=N", "-GPSLongitude=24.94", "-GPSLongitudeRef=E",
                            keeper_});
    for (const std::string& copy : {extra_, other_extra_})
      std::filesystem::copy_file(keeper_, copy);
    call("add_library_folder", {{"path", library_.string()}});
    index({keeper_, extra_, other_extra_});
  }

  void index(const std::vector<std::string>& paths) {
    ASSERT_EQ(answer(*harness_, "incremental_scan_paths", Json{{"paths", paths}}.dump()),
              std::to_string(paths.size()));
  }

  std::int64_t id_of(const std::string& path) {
    auto catalog = harness_->state->db->lock();
    Result<std::optional<MediaItem>> item = db::get_media_item_by_path(**catalog, path);
    return item && *item ? (*item)->id : -1;
  }

  std::string call(std::string_view command, const Json& arguments) {
    return answer(*harness_, command, arguments.dump());
  }

  // Everything a user can give a photo, given through the commands.
  void cherish(std::int64_t id) {
    call("add_sorvi_user_tag_cmd", {{"mediaId", id}, {"tagValue", "holiday"}});
    call("set_protected_cmd", {{"mediaId", id}, {"protected", true}});
    call("set_curation_label_cmd", {{"mediaId", id}, {"label", "pick"}});
    call("set_media_scene_tags_cmd", {{"mediaId", id}, {"labels", {"beach", "sunset"}}});
    call("set_media_capture_kind_cmd", {{"mediaId", id}, {"kind", "document"}});
    std::int64_t face = 0;
    {
      auto catalog = harness_->state->db->lock();
      face = *db::insert_face_instance(**catalog, id, "[2,2,10,10]", std::string("\x01\x02", 2),
                                       std::nullopt, std::nullopt, std::nullopt);
    }
    const std::string ann =
        call("face_assign_name", {{"faceInstanceId", face}, {"displayName", "Ann"}});
    call("media_assign_person_by_name", {{"mediaItemId", id}, {"displayName", "Bob"}});
    call("face_set_person_cover", {{"personId", std::stoll(ann)}, {"mediaItemId", id}});
    call("memory_bucket_set_cover_cmd",
         {{"payload", {{"bucketId", "2023-06"}, {"coverMediaId", id}}}});
  }

  // What the photo holds, as the front end reads it.
  std::string item_state(std::int64_t id) {
    return call("get_media_item_by_id_cmd", {{"id", id}}) +
           call("list_sorvi_user_tags_cmd", {{"mediaId", id}}) +
           call("face_list_for_media", {{"mediaId", id}}) +
           call("media_list_manual_people", {{"mediaItemId", id}}) +
           call("memory_bucket_get_covers_batch_cmd", {{"payload", {{"bucketIds", {"2023-06"}}}}}) +
           call("face_list_people", Json::object());
  }

  // The duplicate groups without their ids, which each analysis makes anew.
  std::string duplicate_groups() {
    Json groups = Json::parse(call("get_duplicate_groups", {{"nearThreshold", 10}}));
    for (Json& group : groups) group.erase("id");
    return groups.dump();
  }

  // The library's views, one line each.
  std::vector<std::string> views() {
    return {
        call("get_media_count", Json::object()),
        call("get_media_filtered",
             Json::parse(R"({"req":{"offset":0,"limit":50,"sortBy":"date","ascending":false}})")),
        call("search_media_cmd", {{"query", "holiday"}}),
        call("home_stats", Json::object()),
        call("get_calendar_range_counts",
             Json::parse(R"({"req":{"start":"2023-06-01","endExclusive":"2023-07-01"}})")),
        call("get_media_for_map_cmd", Json::object()),
        call("face_list_people", Json::object()),
        duplicate_groups(),
        call("get_cleanup_hub_stats_cmd", Json::object()),
    };
  }

  // Starts the application again on the same data folder.
  void restart() {
    harness_->dispatcher.reset();
    harness_->state.reset();
    Result<AppState> opened = app::open_app_state(harness_->data_dir.path());
    ASSERT_TRUE(opened) << opened.error().full_text();
    harness_->state = std::make_shared<const AppState>(std::move(*opened));
    harness_->dispatcher = std::make_unique<app::Dispatcher>(
        app::standard_command_table(), harness_->state,
        AppHandle{.events = harness_->events, .dialogs = harness_->dialogs}, harness_->runtime);
  }

  std::string newest_manifest_id() {
    return Json::parse(call("list_operation_manifests", Json::object())).at(0).at("id");
  }

  // The ways a photo leaves the library.
  enum class Leaves {
    kArchived,        // the grid's archive of the keeper
    kExtrasArchived,  // the clean-up's "Move extras to archive"
    kMovedOut,        // a move plan taking the keeper out of every library folder
    kMovedAside,      // an export copying another photo over the keeper ("overwrite")
  };

  // Takes the photo out of the library that way; the library paths whose rows left.
  std::vector<std::string> leave(Leaves leaves) {
    switch (leaves) {
      case Leaves::kArchived:
      case Leaves::kExtrasArchived: {
        const std::vector<std::string> paths = leaves == Leaves::kArchived
                                                   ? std::vector<std::string>{keeper_}
                                                   : std::vector<std::string>{extra_, other_extra_};
        const Json ops = Json::parse(
            Json::parse(call("archive_media_paths", {{"paths", paths}})).get<std::string>());
        EXPECT_EQ(ops.size(), paths.size());
        return paths;
      }
      case Leaves::kMovedOut:
      case Leaves::kMovedAside: {
        const bool out = leaves == Leaves::kMovedOut;
        const Json entry =
            out ? Json{{"fromPath", keeper_},
                       {"toPath", (elsewhere_->path() / "outside" / "keeper.jpg").string()},
                       {"action", "move"}}
                : Json{{"fromPath", other_extra_}, {"toPath", keeper_}, {"action", "copy"}};
        const Json ops =
            Json::parse(Json::parse(call("apply_sort_plan_cmd",
                                         {{"req",
                                           {{"entries", {entry}},
                                            {"dryRun", false},
                                            {"collision", out ? "rename" : "overwrite"}}}}))
                            .get<std::string>());
        EXPECT_EQ(ops.size(), out ? 1u : 2u) << ops.dump();
        return {keeper_};
      }
    }
    return {};
  }

  std::unique_ptr<DispatchHarness> harness_;
  std::unique_ptr<sorvi::testing::ScratchDir> elsewhere_;
  std::filesystem::path library_;
  std::string keeper_, extra_, other_extra_;
};

TEST_F(ArchiveRoundTrip, APhotoThatLeavesTheLibraryIsNowhereAndComesBackAsItWas) {
  enum class Undo { kLast, kById, kAfterRestart };
  struct Case {
    const char* name;
    Leaves leaves;
    Undo undo;
  } cases[] = {
      {"one photo archived from the grid, Undo last action", Leaves::kArchived, Undo::kLast},
      {"extras of a duplicate group, Undo action of that entry", Leaves::kExtrasArchived,
       Undo::kById},
      {"one photo archived, undone after a restart", Leaves::kArchived, Undo::kAfterRestart},
      // A move plan out of every library folder, then Undo, brought each photo back
      // under a new id without its tags, faces, person links or covers.
      {"moved out of every library folder", Leaves::kMovedOut, Undo::kLast},
      {"moved aside by an export overwriting it", Leaves::kMovedAside, Undo::kById},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_library();
    const std::string photo = c.leaves == Leaves::kExtrasArchived ? extra_ : keeper_;
    const std::int64_t id = id_of(photo);
    cherish(id);
    const std::string before = item_state(id);
    const std::vector<std::string> views_before = views();

    const std::vector<std::string> paths = leave(c.leaves);
    EXPECT_FALSE(std::filesystem::exists(photo) && c.leaves != Leaves::kMovedAside);
    EXPECT_EQ(call("get_media_item_by_id_cmd", {{"id", id}}), "null");
    for (const std::string& view : views()) {
      EXPECT_THAT(view, ::testing::Not(HasSubstr(photo))) << "no view shows the photo";
    }
    EXPECT_EQ(views()[0], std::to_string(3 - paths.size()));
    EXPECT_EQ(Json::parse(views()[6]).at(0).at("faceCount"), 0) << views()[6];

    const std::string manifest = newest_manifest_id();
    if (c.undo == Undo::kAfterRestart) restart();
    if (c.undo == Undo::kById) {
      EXPECT_EQ(call("undo_manifest", {{"manifestId", manifest}}), Json(manifest).dump());
    } else {
      EXPECT_EQ(call("undo_last_manifest", Json::object()), Json(manifest).dump());
    }
    EXPECT_TRUE(std::filesystem::exists(photo));
    EXPECT_EQ(id_of(photo), id) << "the same id";
    EXPECT_EQ(item_state(id), before);
    // The watcher then sees the file arrive, and a scan passes over it: no second row.
    index(paths);
    EXPECT_EQ(item_state(id), before);
    const std::vector<std::string> views_after = views();
    for (std::size_t view = 0; view < views_after.size(); ++view) {
      EXPECT_EQ(views_after[view], views_before[view]) << "view " << view;
    }
  }
}

// How many "library-files-changed" events have listed the path.
std::size_t times_listed(const RecordingEventSink& events, const std::string& path) {
  std::size_t times = 0;
  for (const std::string& payload : events.payloads_of("library-files-changed")) {
    const Json paths = Json::parse(payload).at("paths");
    times += static_cast<std::size_t>(std::ranges::count(paths, Json(path)));
  }
  return times;
}

// Polls the condition until it holds; false after a generous deadline.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The watcher sees the photo leave by a move out of the library and come back by its
// undo: it never drops the row of the photo while it is away, nor catalogues it anew
// while the undo, which no longer holds the catalogue while files move, has not yet
// put its row back.
TEST_F(ArchiveRoundTrip, UnderTheWatcherTheReturningPhotoFindsItsOwnRow) {
  auto gate = std::make_shared<sorvi::testing::GatedFileSystem>();
  start_library(gate);
  const std::int64_t id = id_of(keeper_);
  cherish(id);
  const std::string before = item_state(id);
  const scan::FileWatcher watcher(harness_->events, harness_->state->db,
                                  harness_->state->thumbs_dir,
                                  {.settle_time = std::chrono::milliseconds(100),
                                   .data_folder = scan::DataFolder(harness_->data_dir.path())});

  leave(Leaves::kMovedOut);
  ASSERT_TRUE(eventually([&] { return times_listed(*harness_->events, keeper_) >= 1; }))
      << "the watcher saw the photo go";
  EXPECT_EQ(call("get_media_count", Json::object()), "2");

  // The undo stops once the photo is back at its place, before its row is.
  gate->stop_at([&](std::string_view method, const organise::Path& path) {
    return method == "look" && path == keeper_ && std::filesystem::exists(keeper_);
  });
  auto undone = harness_->send("undo_last_manifest", Json::object());
  ASSERT_TRUE(undone);
  ASSERT_TRUE(gate->wait_until_stopped());
  ASSERT_TRUE(eventually([&] { return times_listed(*harness_->events, keeper_) >= 2; }))
      << "the watcher saw the photo come back";
  EXPECT_EQ(id_of(keeper_), -1) << "no new row for the returning photo";
  EXPECT_EQ(call("get_media_count", Json::object()), "2");
  gate->open();
  ASSERT_TRUE(sorvi::testing::wait_for(*undone).ok);
  EXPECT_EQ(id_of(keeper_), id);
  EXPECT_EQ(item_state(id), before);
  EXPECT_EQ(call("get_media_count", Json::object()), "3");
}

// Undo held the catalogue while it moved every file back, so that each call of the grid
// waited up to two seconds while 1,500 photos were put back; archive held it too.
TEST(FileOperationsMidway, EveryOtherCallIsAnsweredWhileFilesMove) {
  auto gate = std::make_shared<sorvi::testing::GatedFileSystem>();
  DispatchHarness harness(app::standard_command_table(), true,
                          [&](AppState& state) { state.file_system = gate; });
  const sorvi::testing::ScratchDir elsewhere;
  const std::filesystem::path library = elsewhere.path() / "library";
  const std::filesystem::path out = elsewhere.path() / "out";
  std::filesystem::create_directories(library);
  std::vector<std::string> photos;
  Json moves = Json::array();
  for (int i = 0; i < 20; ++i) {
    const std::filesystem::path photo = library / fmt::format("photo {}.jpg", i);
    sorvi::testing::make_picture(photo, {"-size", "8x6", "xc:gray"});
    add_media(harness, photo_at(photo.string()));
    photos.push_back(photo.string());
    moves.push_back({{"fromPath", photo.string()},
                     {"toPath", (out / photo.filename()).string()},
                     {"action", "move"}});
  }
  const auto moving_from = [](std::filesystem::path folder) {
    return [folder](std::string_view method, const organise::Path& from) {
      return method == "rename_new" && from.parent_path() == folder;
    };
  };
  const auto in_archive = [&](std::string_view method, const organise::Path& from) {
    return method == "rename_new" && from.parent_path().parent_path().filename() == "Sorvi_Archive";
  };
  const struct {
    const char* name;
    const char* command;
    Json arguments;
    sorvi::testing::GatedFileSystem::Match stop;
  } steps[] = {
      {"archive", "archive_media_paths", {{"paths", photos}}, moving_from(library)},
      {"undo of the archive", "undo_last_manifest", Json::object(), in_archive},
      {"move plan",
       "apply_sort_plan_cmd",
       {{"req", {{"entries", moves}, {"dryRun", false}, {"collision", "rename"}}}},
       moving_from(library)},
      {"undo of the move plan", "undo_manifest", {{"manifestId", nullptr}}, moving_from(out)},
  };
  const Json grid =
      Json::parse(R"({"req":{"offset":0,"limit":50,"sortBy":"date","ascending":false}})");
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    gate->stop_at(step.stop);
    auto answer = harness.send(step.command, step.arguments);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(gate->wait_until_stopped());
    double slowest_ms = 0;
    for (const auto& [command, arguments] :
         std::vector<std::pair<const char*, Json>>{{"get_media_filtered", grid},
                                                   {"get_media_count", Json::object()},
                                                   {"home_stats", Json::object()},
                                                   {"list_operation_manifests", Json::object()}}) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_TRUE(harness.call(command, arguments.dump()).ok) << command;
      slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    }
    // A figure to read, not a limit: the calls above were answered at all.
    std::printf("[ figures  ] slowest call while the %s was midway: %.1f ms\n", step.name,
                slowest_ms);
    gate->open();
    const app::Reply reply = sorvi::testing::wait_for(*answer);
    EXPECT_TRUE(reply.ok) << reply.body;
  }
  for (const std::string& photo : photos) EXPECT_TRUE(std::filesystem::exists(photo)) << photo;
  EXPECT_EQ(answer(harness, "get_media_count"), "20");
}

TEST_F(ArchiveRoundTrip, AnotherFileAtTheOldPlaceNeverTakesTheArchivedRow) {
  start_library();
  const std::int64_t id = id_of(keeper_);
  cherish(id);
  const std::string before = item_state(id);
  call("archive_media_paths", {{"paths", {keeper_}}});
  // Someone puts another picture where the photo was, and it is catalogued.
  sorvi::testing::make_picture(keeper_, {"-size", "8x6", "xc:green"});
  index({keeper_});
  const std::int64_t stranger = id_of(keeper_);

  EXPECT_THAT(rejection(*harness_, "undo_last_manifest"), HasSubstr("another file stands at"));
  EXPECT_EQ(id_of(keeper_), stranger);
  EXPECT_EQ(call("get_media_item_by_id_cmd", {{"id", id}}), "null") << "still waiting aside";

  // Once the stranger is gone (its row left behind, as with the watcher off), undo ends.
  std::filesystem::remove(keeper_);
  call("undo_last_manifest", Json::object());
  EXPECT_EQ(id_of(keeper_), id);
  EXPECT_EQ(item_state(id), before);
  EXPECT_EQ(call("get_media_count", Json::object()), "3");
}

TEST_F(ArchiveRoundTrip, RowsOfAnArchiveThatDiedGoBackToTheLibrary) {
  start_library();
  const std::int64_t id = id_of(extra_);
  cherish(id);
  const std::string before = item_state(id);
  {
    // A run killed after setting its rows aside, before moving any file.
    auto catalog = harness_->state->db->lock();
    ASSERT_EQ(db::set_media_aside(**catalog, "killed run", {extra_}), 1);
  }
  EXPECT_EQ(call("get_media_count", Json::object()), "2");
  call("list_operation_manifests", Json::object());
  EXPECT_EQ(item_state(id), before);
}

// An overwrite plan to <data>/sorvi.db replaced the live catalogue: every command, undo
// included, failed after it.
TEST_F(OrganiseCommands, APlanAimedAtTheCatalogueIsRefusedAndEverythingGoesOn) {
  const std::string a = picture("a.jpg");
  const std::string catalogue = (harness_.data_dir / "sorvi.db").string();
  for (const char* collision : {"overwrite", "rename"}) {
    SCOPED_TRACE(collision);
    const app::Reply refused =
        apply(Json::array({{{"fromPath", a}, {"toPath", catalogue}, {"action", "move"}}}).dump(),
              fmt::format(R"("dryRun":false,"collision":"{}")", collision));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "destination inside Sorvi's data folder: " + catalogue);
  }
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_EQ(answer(harness_, "get_media_count"), "1");
  EXPECT_EQ(rejection(harness_, "undo_last_manifest"), "No manifest to undo");
}

// An export with Overwrite that copied three files and moved three aside was listed as
// a move of six files.
TEST_F(OrganiseCommands, AnExportThatOverwroteIsListedAsTheExportItWas) {
  Json entries = Json::array();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    const std::string photo = picture(name);
    const std::filesystem::path target = destination_ / name;
    std::filesystem::create_directories(destination_);
    sorvi::testing::write_file(target, "an older export");
    entries.push_back({{"fromPath", photo}, {"toPath", target.string()}, {"action", "copy"}});
  }
  ASSERT_TRUE(apply(entries.dump(), R"("dryRun":false,"collision":"overwrite")").ok);
  // The same export as manifests stored before files moved aside had an action of their
  // own recorded it.
  const std::string archived =
      (harness_.data_dir / "Sorvi_Archive" / "20240101_000000" / "old.jpg").string();
  const std::string target = (destination_ / "old.jpg").string();
  testing::run_sql(
      harness_,
      fmt::format(
          "INSERT INTO operation_manifests (id, created_at, json) VALUES ('legacy', "
          "datetime('now', '-1 day'), '{}')",
          organise::write_operation_manifest(
              {{target, archived, "move"}, {(library_ / "a.jpg").string(), target, "copy"}})));
  const Json listed = manifests();
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& [row, files, aside] : {std::tuple{0, 3, 3}, std::tuple{1, 1, 1}}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(listed[row]["action"], "copy");
    EXPECT_EQ(listed[row]["fileCount"], files);
    EXPECT_EQ(listed[row]["movedAsideCount"], aside);
  }
  ASSERT_TRUE(harness_.call("undo_last_manifest").ok);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_EQ(sorvi::testing::read_file(destination_ / name), "an older export") << name;
  }
}

TEST_F(OrganiseCommands, ADamagedManifestListsEmptyAndCannotBeUndone) {
  testing::run_sql(harness_,
                   "INSERT INTO operation_manifests (id, created_at, json) VALUES "
                   "('m1', datetime('now'), '[{\"fromPath\":\"/a\"}')");
  const Json listed = manifests();
  EXPECT_EQ(listed[0]["action"], "operation");
  EXPECT_EQ(listed[0]["fileCount"], 0);
  EXPECT_THAT(rejection(harness_, "undo_last_manifest"), HasSubstr("parse error"));
  EXPECT_EQ(manifests()[0]["canUndo"], true);
}

}  // namespace
}  // namespace sorvi::commands
