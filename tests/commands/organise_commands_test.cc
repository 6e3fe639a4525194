// The sort-plan, apply, archive, undo and manifest-list commands through the
// dispatcher: the JSON the front end receives and the texts that reject its calls.

#include "commands/organise_commands.h"

#include <regex>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_fixture.h"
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
  const std::filesystem::path library_ = harness_.data_dir / "library";
  const std::filesystem::path destination_ = harness_.data_dir / "sorted";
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

  // Nothing to archive still makes a folder and an undoable manifest.
  const std::filesystem::path parent = harness_.data_dir / "chosen";
  EXPECT_EQ(answer(harness_, "archive_media_paths",
                   fmt::format(R"({{"paths":[],"archiveParent":{}}})", json_text(parent.string()))),
            R"("[]")");
  EXPECT_TRUE(std::filesystem::is_directory(parent));
  EXPECT_EQ(manifests()[0]["action"], "operation");
  EXPECT_EQ(manifests()[0]["fileCount"], 0);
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
