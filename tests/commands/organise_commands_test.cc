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
#include "archive_round_trip.h"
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

// A photo that comes back as it left takes its row back as it was (above). One written
// while it was away is judged by what it holds: only touched, it is the same picture and
// keeps its row, whose time is read again; another picture never takes the row.
TEST_F(ArchiveRoundTrip, APhotoChangedWhileAwayIsJudgedByWhatItHolds) {
  std::filesystem::path away;  // where the move takes the photo, in each case's library
  struct Case {
    const char* name;
    std::function<void()> change;
    bool keeps_row;
  } cases[] = {
      // Later than the stamp the user's tag left on the row, which a file time before it
      // would match.
      {"touched",
       [&] {
         std::filesystem::last_write_time(
             away, std::filesystem::last_write_time(away) + std::chrono::hours(24 * 400));
       },
       true},
      {"another picture written over it",
       [&] { sorvi::testing::make_picture(away.string(), {"-size", "8x6", "xc:green"}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_library();
    away = elsewhere_->path() / "outside" / "keeper.jpg";
    const std::int64_t id = id_of(keeper_);
    cherish(id);
    const Json before = Json::parse(call("get_media_item_by_id_cmd", {{"id", id}}));
    leave(Leaves::kMovedOut);
    ASSERT_TRUE(std::filesystem::exists(away));
    c.change();

    call("undo_last_manifest", Json::object());
    ASSERT_TRUE(std::filesystem::exists(keeper_));
    if (c.keeps_row) {
      EXPECT_EQ(id_of(keeper_), id);
      const Json after = Json::parse(call("get_media_item_by_id_cmd", {{"id", id}}));
      EXPECT_NE(after.at("modifiedAt"), before.at("modifiedAt")) << "the file was read again";
      EXPECT_EQ(after.at("fileSize"), before.at("fileSize"));
    } else {
      EXPECT_NE(id_of(keeper_), id);
      EXPECT_EQ(call("get_media_item_by_id_cmd", {{"id", id}}), "null") << "it waits aside";
    }
  }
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

// Regression: each file operation recovered the runs a killed process left twice per
// turn, once before setting its rows aside and again inside the operation.
TEST_F(ArchiveRoundTrip, EachOperationRecoversEarlierRunsOncePerTurn) {
  auto gate = std::make_shared<sorvi::testing::GatedFileSystem>();
  start_library(gate);
  const std::vector<std::pair<std::string, Json>> operations = {
      {"archive_media_paths", Json{{"paths", {extra_}}}},
      {"undo_last_manifest", Json::object()},
      {"archive_media_paths", Json{{"paths", {other_extra_}}}},
  };
  int claims = gate->run_journal_claims();
  for (const auto& [command, arguments] : operations) {
    SCOPED_TRACE(command);
    call(command, arguments);
    EXPECT_EQ(gate->run_journal_claims(), claims + 1);
    claims = gate->run_journal_claims();
  }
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
