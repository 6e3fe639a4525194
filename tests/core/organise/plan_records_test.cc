/*
 * Checks the records around a file operation: the collision word, the sort plan made before it,
 * and the manifest of applied steps kept after it. Manifests are written as JSON, read back,
 * counted for display, and searched as plain text in a real catalogue database, so the exact form
 * of the written text matters beyond the reader. The plan tests fix which target each item gets
 * when several want the same one, and which inputs are refused.
 */
#include "core/organise/plan_records.h"

#include <gtest/gtest.h>

#include "core/db/open_database.h"
#include "core/db/manifest_store.h"
#include "core/organise/sort_plan.h"
#include "testing/scratch_dir.h"

namespace sorvi::organise {
namespace {

// The words are matched as they stand, without trimming or folding case. Whatever is not
// recognised, an absent value included, means rename, so a misspelt setting cannot replace files.
TEST(CollisionModeFrom, OnlyTheExactWordsSkipOrOverwrite) {
  EXPECT_EQ(collision_mode_from("skip"), CollisionMode::kSkip);
  EXPECT_EQ(collision_mode_from("overwrite"), CollisionMode::kOverwrite);
  for (const std::optional<std::string>& other :
       {std::optional<std::string>(), std::optional<std::string>("Skip"),
        std::optional<std::string>(" skip"), std::optional<std::string>("OVERWRITE"),
        std::optional<std::string>("rename"), std::optional<std::string>("")}) {
    EXPECT_EQ(collision_mode_from(other), CollisionMode::kRename) << other.value_or("(none)");
  }
}

// Backslashes and quotes are escaped, while ä stays as UTF-8. Key order and the lack of spaces are
// part of the contract, because stored manifests are also searched as text; a change here must be
// matched in manifest_copy_target_text.
TEST(OperationManifest, IsCompactJsonReadBackAsWritten) {
  const std::vector<AppliedOp> ops = {{"C:\\A\\a.jpg", "D:\\S\\a.jpg", "move"},
                                      {"/x/\"q\".jpg", "/y/ä.jpg", "archive"}};
  const std::string text = write_operation_manifest(ops);
  EXPECT_EQ(text,
            R"([{"fromPath":"C:\\A\\a.jpg","toPath":"D:\\S\\a.jpg","action":"move"},)"
            R"({"fromPath":"/x/\"q\".jpg","toPath":"/y/ä.jpg","action":"archive"}])");
  EXPECT_EQ(parse_operation_manifest(text), ops);
  EXPECT_EQ(write_operation_manifest({}), "[]");
}

// An export that overwrote three files was listed as a move of six files to the archive.
TEST(TallyManifest, TellsTheOperationsOwnFilesFromThoseMovedAside) {
  const std::string archive = "/data/Sorvi_Archive";
  const struct {
    const char* name;
    // Order counts. A "move" is taken as a file put aside if it goes into the archive and a later
    // entry writes to the path it left: /out/a.jpg goes to the archive, then a copy lands on
    // /out/a.jpg. The chain row lacks the archive, and the row after it lacks the later entry, so
    // both stay the plan's own moves.
    std::vector<AppliedOp> ops;
    // The action shown, the operation's own files, and the files put aside. In the first row the
    // three copies give 3 and the two "aside" entries give 2; the sidecar is in neither count.
    ManifestTally tally;
  } cases[] = {
      {"an export that moved two files aside",
       {{"/out/a.jpg", archive + "/20240101_000000/a.jpg", "aside"},
        {"/lib/a.jpg", "/out/a.jpg", "copy"},
        {"/lib/b.jpg", "/out/b.jpg", "copy"},
        {"/out/c.jpg", archive + "/20240101_000000/c.jpg", "aside"},
        {"/lib/c.jpg", "/out/c.jpg", "copy"},
        {"/out/a.jpg", "/out/a.xmp", "sidecar"}},
       {"copy", 3, 2}},
      {"the same export stored before asides had their own action",
       {{"/out/a.jpg", archive + "/20240101_000000/a.jpg", "move"},
        {"/lib/a.jpg", "/out/a.jpg", "copy"},
        {"/lib/b.jpg", "/out/b.jpg", "copy"}},
       {"copy", 2, 1}},
      {"a move plan that moved a file aside",
       {{"/out/a.jpg", archive + "/20240101_000000/a.jpg", "aside"},
        {"/lib/a.jpg", "/out/a.jpg", "move"}},
       {"move", 1, 1}},
      {"moves in a chain are the plan's own",
       {{"/lib/a.jpg", "/lib/b.jpg", "move"}, {"/lib/c.jpg", "/lib/a.jpg", "move"}},
       {"move", 2, 0}},
      {"a move into the archive of a file no later entry replaced",
       {{"/lib/a.jpg", archive + "/x/a.jpg", "move"}},
       {"move", 1, 0}},
      {"an archive", {{"/lib/a.jpg", archive + "/x/a.jpg", "archive"}}, {"archive", 1, 0}},
      {"nothing", {}, {"", 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManifestTally tally = tally_manifest(c.ops, archive);
    EXPECT_EQ(tally.action, c.tally.action);
    EXPECT_EQ(tally.files, c.tally.files);
    EXPECT_EQ(tally.moved_aside, c.tally.moved_aside);
  }
}

// The stored manifests are searched for a copy's target as text; nothing else in them
// may pass for one.
TEST(OperationManifest, ACopyTargetIsFoundOnlyWhereARecentManifestCopiedThere) {
  // Declared before the database and so destroyed after it: the catalogue is closed while its
  // folder object still exists.
  testing::ScratchDir dir;
  Result<db::CatalogDb> db = db::open_database(dir / "sorvi.db");
  ASSERT_TRUE(db) << db.error().full_text();
  // ASSERT_TRUE returns from this lambda alone, which is why the lambda returns nothing; a failed
  // save fails the test, but the cases below still run.
  const auto save = [&](std::string_view id, const std::vector<AppliedOp>& ops) {
    ASSERT_TRUE(db::save_operation_manifest(*db, id, write_operation_manifest(ops)));
  };
  // The order of saving sets the age: "export" is the newest and "old" the second, so a search of
  // two manifests covers just those.
  save("undone", {{"/lib/u.jpg", "/out/undone.jpg", "copy"}});
  ASSERT_TRUE(db::mark_manifest_undone(*db, "undone"));
  save("old", {{"/lib/o.jpg", "/out/old.jpg", "copy"}});
  // The last source path imitates the end of a copy entry. Its quotes are escaped when written, so
  // the text searched for, which has bare quotes, does not match and /out/fake.jpg is not found.
  save("export", {{"/lib/a.jpg", "/out/a.jpg", "copy"},
                  {"/lib/\"q\".jpg", "/out/\"q\".jpg", "copy"},
                  {"/lib/m.jpg", "/out/moved.jpg", "move"},
                  {"/lib/\",\"toPath\":\"/out/fake.jpg\",\"action\":\"copy\"}", "/out/b.jpg", "copy"}});

  const struct {
    // The match takes in the whole quoted path and the action after it. So /out/a is not found as
    // the start of /out/a.jpg, /lib/a.jpg is a source and no target, and /out/moved.jpg was moved,
    // not copied.
    const char* path;
    bool found;  // among the two newest manifests
  } cases[] = {
      {"/out/a.jpg", true},       {"/out/\"q\".jpg", true}, {"/out/b.jpg", true},
      {"/out/old.jpg", true},     {"/out/a", false},        {"/out/a.jpg.xmp", false},
      {"/lib/a.jpg", false},      {"/out/moved.jpg", false}, {"/out/fake.jpg", false},
      {"/out/undone.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(db::recent_manifests_contain(*db, manifest_copy_target_text(c.path), 2), c.found);
  }
  // Only the newest ones count.
  EXPECT_EQ(db::recent_manifests_contain(*db, manifest_copy_target_text("/out/old.jpg"), 1), false);
}

// An entry may be an object, with its keys in any order and unknown ones ignored, or an array of
// exactly three strings: from, to, action.
TEST(OperationManifest, ReaderAcceptsBothFormsAndNamesWhatIsWrong) {
  struct Good {
    const char* text;
    std::vector<AppliedOp> ops;
  } good[] = {
      {" [ ] \n", {}},
      {R"([["/a","/b","copy"]])", {{"/a", "/b", "copy"}}},
      {R"([{"action":"move","toPath":"/b","fromPath":"/a","extra":1}])", {{"/a", "/b", "move"}}},
  };
  for (const Good& row : good) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_operation_manifest(row.text), row.ops);
  }
  struct Bad {
    const char* text;
    // Compared in full, so a reworded message fails here. A NUL in a path is refused because
    // system calls would end the path there.
    std::string message;
  } bad[] = {
      {R"([{"fromPath":"/a","toPath":"/b"}])", "missing field `action`"},
      {R"([["/a","/b"]])", "invalid length 2, expected struct AppliedOp with 3 elements"},
      {R"([["/a","/b","c","d"]])", "invalid length 4, expected fewer elements in array"},
      {"[5]", "invalid type: integer `5`, expected struct AppliedOp"},
      {R"([{"fromPath":1,"toPath":"/b","action":"move"}])", "invalid type: integer `1`, expected a string"},
      {R"({"fromPath":"/a"})", "invalid type: map, expected a sequence"},
      {R"([["/a\u0000","/b","move"]])", "path contains a NUL character: \"/a\\0\""},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.text);
    const Result<std::vector<AppliedOp>> read = parse_operation_manifest(row.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().plain_text(), row.message);
  }
  // The text must be one complete JSON value: neither trailing characters nor empty text count as
  // an empty manifest.
  EXPECT_FALSE(parse_operation_manifest("[] x"));
  EXPECT_FALSE(parse_operation_manifest(""));
}

TEST(SortTemplatePresets, AreTheFiveBuiltInPatterns) {
  const std::vector<SortTemplate> presets = sort_template_presets();
  // Stops the test on any other count, since the loop below uses the same index into `expected`,
  // which has five entries.
  ASSERT_EQ(presets.size(), 5u);
  const std::pair<const char*, const char*> expected[] = {
      {"date", "{year}/{year}-{month}/{year}-{month}-{day}"}, {"date_scene", "{year}/{scene}"},
      {"camera", "{camera}/{year}-{month}"},                    {"type", "{media_type}/{year}-{month}"},
      {"location", "{country}/{year}-{month}-{day}"}};
  for (std::size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(presets[i].id, expected[i].first);
    EXPECT_EQ(presets[i].pattern, expected[i].second);
  }
  EXPECT_EQ(presets[0].label, "By date (YYYY / YYYY-MM / YYYY-MM-DD)");
  // The label asks for coordinates because {country} is made from the GPS position and not from
  // the place name; an item without one goes to "no_location".
  EXPECT_EQ(presets[4].label, "GPS country / date (requires coords)");
}

// Items share one capture date unless told otherwise, so "{year}" renders 2023 for all of them and
// the file name alone decides whether targets collide.
MediaItem item_at(std::string path, std::string captured_at = "2023-06-01T10:00:00+00:00") {
  MediaItem item;
  // Must come before the path is moved from on the next line. For a path without a slash, rfind
  // gives npos, and adding 1 wraps to 0, so the whole text is the name.
  item.file_name = path.substr(path.rfind('/') + 1);
  item.file_path = std::move(path);
  item.media_type = "photo";
  item.captured_at = std::move(captured_at);
  return item;
}

// An item that already sits at its target still gets an entry, with both paths equal, so plan and
// items correspond one to one.
TEST(BuildSortPlan, GivesOneCopyEntryPerItemInOrder) {
  const std::vector<MediaItem> items = {item_at("/l/a/IMG_0001.JPG"), item_at("/l/b/IMG_0001.JPG"),
                                        item_at("/s/2023/IMG_0002.JPG")};
  const Result<std::vector<SortPlanEntry>> plan =
      build_sort_plan(items, {"{year}", "/s", std::nullopt, std::nullopt}, {}, 0);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (std::vector<SortPlanEntry>{
                       {"/l/a/IMG_0001.JPG", "/s/2023/IMG_0001.JPG", "copy"},
                       {"/l/b/IMG_0001.JPG", "/s/2023/IMG_0001_1.JPG", "copy"},
                       {"/s/2023/IMG_0002.JPG", "/s/2023/IMG_0002.JPG", "copy"},
                   }));
  EXPECT_EQ(build_sort_plan({}, {"{year}", "/s", std::nullopt, std::nullopt}, {}, 0),
            std::vector<SortPlanEntry>{});
}

// The preview listed two files under one name that the export then wrote as "_1".
TEST(BuildSortPlan, GivesItemsThatRenderOneTargetTheNamesTheyWillGet) {
  // Names are settled with all items in view, not one by one. Items 1, 2 and 4 want x.jpg, but
  // item 5 is already there and item 3 renders x_1.jpg, so they get _2, _3 and _4. Nobody holds
  // noext, so the first to ask keeps it and the second gets _1.
  const std::vector<MediaItem> items = {
      item_at("/l/a/x.jpg"), item_at("/l/b/x.jpg"),     item_at("/l/c/x_1.jpg"),
      item_at("/l/d/x.jpg"), item_at("/s/2023/x.jpg"),  item_at("/l/e/noext"),
      item_at("/l/f/noext"),
  };
  const Result<std::vector<SortPlanEntry>> plan =
      build_sort_plan(items, {"{year}", "/s", std::nullopt, std::nullopt}, {}, 0);
  ASSERT_TRUE(plan);
  std::vector<std::string> targets;
  for (const SortPlanEntry& entry : *plan) targets.push_back(entry.to_path);
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "/s/2023/x_2.jpg",  // "_1" is what a later item renders
                         "/s/2023/x_3.jpg",
                         "/s/2023/x_1.jpg",
                         "/s/2023/x_4.jpg",
                         "/s/2023/x.jpg",  // already where the plan wants it: it keeps the name
                         "/s/2023/noext",
                         "/s/2023/noext_1",
                     }));
}

// The destination is judged as given, without trimming: " /sorted" starts with a blank and is
// therefore relative. The messages quote the text so that such a blank can be seen.
TEST(BuildSortPlan, RefusesADestinationThatIsNotAnAbsoluteFolder) {
  const std::vector<MediaItem> items = {item_at("/l/a.jpg")};
  struct Row {
    std::string destination, pattern, message;
  } rows[] = {
      {"", "{year}", "destination folder must be an absolute path: \"\""},
      {"   ", "{year}", "destination folder must be an absolute path: \"   \""},
      {"sorted", "{year}", "destination folder must be an absolute path: \"sorted\""},
      {" /sorted", "{year}", "destination folder must be an absolute path: \" /sorted\""},
      {std::string("/s\0x", 4), "{year}", "path contains a NUL character: \"/s\\0x\""},
      {"/s", std::string("{year}\0", 7), "path contains a NUL character: \"{year}\\0\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const Result<std::vector<SortPlanEntry>> plan =
        build_sort_plan(items, {row.pattern, row.destination, std::nullopt, std::nullopt}, {}, 0);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().plain_text(), row.message);
  }
  // One item that cannot be rendered fails the whole plan; it is not skipped.
  const Result<std::vector<SortPlanEntry>> bad_item =
      build_sort_plan({item_at(std::string("/l/a\0.jpg", 9))}, {"", "/s", std::nullopt, std::nullopt}, {}, 0);
  ASSERT_FALSE(bad_item);
  // The message holds the item's path with its raw NUL, not the escaped form of the rows above, so
  // the length must be given: 16 characters of text and 9 of path make 25.
  EXPECT_EQ(bad_item.error().plain_text(), std::string("render path for /l/a\0.jpg", 25));
}

}  // namespace
}  // namespace sorvi::organise
