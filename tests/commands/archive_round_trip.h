#pragma once
// A library of one dated, placed photo and two copies of its bytes, catalogued as the
// watcher does, driven through the dispatcher: what the archive, apply and undo tests
// of the commands share.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state_factory.h"
#include "app/command_table.h"
#include "base/recording_event_sink.h"
#include "command_fixture.h"
#include "core/db/face_store.h"
#include "core/organise/file_system.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::commands {

// Archive, then undo, through the commands the grid, the clean-up screen and the
// activity screen use: the photo must come back as it was, and be nowhere while away.
class ArchiveRoundTrip : public ::testing::Test {
 protected:
  // A dated, placed photo and two copies of its bytes in a new data folder, catalogued
  // as the watcher does.
  // `file_system`: what the file operations move files through (the real one when none).
  void start_library(std::shared_ptr<organise::FileSystem> file_system = nullptr) {
    harness_ = std::make_unique<sorvi::testing::DispatchHarness>(app::standard_command_table(), true,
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
    ASSERT_EQ(sorvi::testing::answer(*harness_, "incremental_scan_paths", Json{{"paths", paths}}.dump()),
              std::to_string(paths.size()));
  }

  std::int64_t id_of(const std::string& path) {
    auto catalog = harness_->state->db->lock();
    Result<std::optional<MediaItem>> item = db::get_media_item_by_path(**catalog, path);
    return item && *item ? (*item)->id : -1;
  }

  std::string call(std::string_view command, const Json& arguments) {
    return sorvi::testing::answer(*harness_, command, arguments.dump());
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

  std::unique_ptr<sorvi::testing::DispatchHarness> harness_;
  std::unique_ptr<sorvi::testing::ScratchDir> elsewhere_;
  std::filesystem::path library_;
  std::string keeper_, extra_, other_extra_;
};

// How many "library-files-changed" events have listed the path.
inline std::size_t times_listed(const RecordingEventSink& events, const std::string& path) {
  std::size_t times = 0;
  for (const std::string& payload : events.payloads_of("library-files-changed")) {
    const Json paths = Json::parse(payload).at("paths");
    times += static_cast<std::size_t>(std::ranges::count(paths, Json(path)));
  }
  return times;
}

// Polls the condition until it holds; false after a generous deadline.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace sorvi::commands
