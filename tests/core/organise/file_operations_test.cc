// Applying plans, archiving and undo, end to end over the real file system and a
// catalogue: the checks that no file is ever lost, replaced or changed.

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/db/catalog_paths.h"
#include "core/db/manifest_store.h"
#include "core/media/xmp_sidecar.h"
#include "core/organise/file_operations.h"
#include "core/organise/plan_records.h"
#include "faulty_file_system.h"
#include "organise_fixture.h"

namespace sorvi::organise::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The modes that a test walks through when its rule must hold whatever the caller chose for an
// occupied target.
constexpr CollisionMode kModes[] = {CollisionMode::kSkip, CollisionMode::kOverwrite,
                                    CollisionMode::kRename};

// Expectations do not leave the function, so a failed operation is reported here with its full
// text and then answered with an empty list. The caller's own check of the size or the contents
// then fails as well, and nothing reads a result that is not there.
std::vector<AppliedOp> manifest_of(const Result<std::string>& text) {
  EXPECT_TRUE(text) << text.error().full_text();
  if (!text) return {};
  Result<std::vector<AppliedOp>> ops = parse_operation_manifest(*text);
  EXPECT_TRUE(ops);
  return ops ? *ops : std::vector<AppliedOp>{};
}

// Each helper builds a new OperationContext, so an apply and the undo after it share only what is
// on the disk and in the catalogue. That is the situation of two separate runs of the program:
// whatever the undo needs must have been stored by the apply.
class FileOperationsTest : public OrganiseTest {
 protected:
  Result<std::string> apply(const std::vector<SortPlanEntry>& plan, CollisionMode mode,
                            bool dry_run = false) {
    OperationContext c = context();
    return apply_sort_plan(c, plan, dry_run, mode);
  }
  // Without an id the newest undoable manifest is taken. With one, the undo succeeds only when
  // that manifest is the newest still undoable, and the answer is the id of what was undone.
  Result<std::string> undo(std::optional<std::string> id = std::nullopt) {
    OperationContext c = context();
    return undo_newest_operation(c, id);
  }
  // Reads the catalogue directly, past any OperationContext. The empty string stands both for a
  // lookup that failed and for nothing left to undo.
  std::string newest_manifest_id() {
    auto newest = db::latest_undoable_manifest(db_);
    return newest && *newest ? (*newest)->first : "";
  }
};

// The photo and its hard link are two names for one file. A mode that cleared the target first, or
// a move that copied and then removed the source, could destroy the only content. Comparing path
// strings catches the first entry of the plan but not the second, which needs the identity of the
// file.
TEST_F(FileOperationsTest, AFileIsNeverPlacedOntoItselfInAnyMode) {
  const std::string photo = add_library_file("a/photo.jpg", "the only copy");
  const fs::path link = library_ / "a" / "hard-link.jpg";
  fs::create_hard_link(photo, link);
  const TreeSnapshot before = snapshot(library_);
  for (const CollisionMode mode : kModes) {
    for (const char* action : {"move", "copy"}) {
      SCOPED_TRACE(std::string(action) + " in mode " + std::to_string(static_cast<int>(mode)));
      const Result<std::string> applied =
          apply({{photo, photo, action}, {photo, link.string(), action}}, mode);
      ASSERT_TRUE(applied) << applied.error().full_text();
      // Such an entry is passed over, not refused: the run succeeds and its manifest is empty,
      // even in the overwrite mode, where no aside may be recorded either.
      EXPECT_EQ(*applied, "[]");
      EXPECT_EQ(snapshot(library_), before);
    }
  }
}

// Undoing a copy means deleting it, which is only allowed while the original still exists. Here 7
// files are copied and 2 originals are then deleted, so the undo removes 5 copies and must leave
// the other 2, by now the last of their kind.
TEST_F(FileOperationsTest, TheUndoOfACopyKeepsCopiesWhoseOriginalsAreGone) {
  const std::vector<std::string> files = add_sample_library();
  const Result<std::string> copied = apply(plan_into(destination_, files, "copy"), CollisionMode::kRename);
  ASSERT_EQ(manifest_of(copied).size(), files.size());
  for (const std::string& file : {files[0], files[2]}) fs::remove(file);
  const TreeSnapshot copies = snapshot(destination_);

  const Result<std::string> undone = undo();
  // The undo reports an error although it has finished. Its text begins with "Undo is done", in
  // contrast to the blocked move back further down, which can be tried again.
  ASSERT_FALSE(undone);
  EXPECT_THAT(undone.error().plain_text(),
              StartsWith("Undo is done, but 2 of 7 file operations could not be reversed: "));
  EXPECT_THAT(undone.error().plain_text(), HasSubstr("the copy stays: its original " + files[0]));
  // Only the two copies whose originals were deleted are left; the manifest is done.
  EXPECT_EQ(files_below(destination_).size(), 2u);
  // The walk goes over what is left, so at() also throws if the undo had created a name that was
  // not among the copies.
  for (const auto& [name, state] : snapshot(destination_)) EXPECT_EQ(copies.at(name), state);
  // Keeping the two copies is final: the manifest is marked as undone and is not offered a second
  // time.
  EXPECT_EQ(undo().error().plain_text(), "No manifest to undo");
}

TEST_F(FileOperationsTest, AFileReplacedInTheOverwriteModeComesBackOnUndo) {
  const std::vector<std::string> files = add_sample_library();
  // This file is unknown to the library and stands where both IMG_0001.JPG will go, so the target
  // is occupied before the plan even starts.
  write_dated(destination_ / "IMG_0001.JPG", "someone else's picture", 30);
  const TreeSnapshot library_before = snapshot(library_), destination_before = snapshot(destination_);

  for (const char* action : {"copy", "move"}) {
    SCOPED_TRACE(action);
    // Both IMG_0001.JPG go to the same target: each one pushes the one before aside.
    const std::vector<AppliedOp> ops =
        manifest_of(apply(plan_into(destination_, files, action), CollisionMode::kOverwrite));
    // The two extra operations are the asides. With 7 files there are 9: the unrelated file goes
    // aside, the first IMG_0001.JPG arrives, that one goes aside in turn, the second arrives, and
    // the other 5 files find their targets free.
    ASSERT_EQ(ops.size(), files.size() + 2);
    EXPECT_EQ(ops[0].action, "aside") << "the unrelated file moved aside first";
    EXPECT_EQ(ops[0].from_path, target("IMG_0001.JPG"));
    EXPECT_THAT(ops[0].to_path, StartsWith((data_ / "Sorvi_Archive").string()));
    EXPECT_EQ(read_file(target("IMG_0001.JPG")), "second photo, same name");
    // The undo has to run backwards through the manifest: the same target was filled and cleared
    // twice, and only in reverse order is it free for each file that returns. It also restores the
    // starting state that the next action in the loop relies on.
    ASSERT_TRUE(undo());
    EXPECT_EQ(snapshot(library_), library_before);
    EXPECT_EQ(snapshot(destination_), destination_before);
    EXPECT_TRUE(files_below(data_ / "Sorvi_Archive").empty());
  }
}

TEST_F(FileOperationsTest, TwoEntriesWithOneTargetKeepBothFilesInEveryMode) {
  const std::string first = add_library_file("a/x.jpg", "first", 1);
  const std::string second = add_library_file("b/x.jpg", "second", 2);
  const TreeSnapshot before = snapshot(library_);
  // The mode decides where the second file ends up, not whether it survives. The list names only
  // the destination's files; the sum further down accounts for the rest.
  struct Row {
    CollisionMode mode;
    std::vector<std::string> destination;  // the files the destination holds after a move
  } rows[] = {
      {CollisionMode::kSkip, {"x.jpg"}},
      {CollisionMode::kRename, {"x.jpg", "x_1.jpg"}},
      {CollisionMode::kOverwrite, {"x.jpg"}},  // and the first one in the aside folder
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    // The target is free when the plan is made and becomes occupied by the plan's own first entry,
    // so the collision has to be noticed while the entries are carried out, one after the other.
    ASSERT_TRUE(apply({{first, target("x.jpg"), "move"}, {second, target("x.jpg"), "move"}}, row.mode));
    EXPECT_EQ(files_below(destination_), row.destination);
    // Counts the files over the three places where they may be, as library + destination + aside
    // folder: skip gives 1 + 1 + 0, rename gives 0 + 2 + 0 and overwrite gives 0 + 1 + 1.
    std::size_t kept = files_below(library_).size() + files_below(destination_).size() +
                       files_below(data_ / "Sorvi_Archive").size();
    EXPECT_EQ(kept, 2u) << "both files exist somewhere";
    // Each row starts from the state the undo restores, so a failed undo ends the test here
    // instead of confusing the next row.
    ASSERT_TRUE(undo());
    EXPECT_EQ(snapshot(library_), before);
    EXPECT_TRUE(files_below(destination_).empty());
  }
}

TEST_F(FileOperationsTest, AMoveBackIsBlockedByAFileStandingAtTheOldPlace) {
  const std::string photo = add_library_file("a/photo.jpg", "original", 1);
  ASSERT_TRUE(apply({{photo, target("photo.jpg"), "move"}}, CollisionMode::kRename));
  // The id is kept so that the test can show the very same manifest is still on offer after the
  // failed attempt, and can name it in the second one.
  const std::string id = newest_manifest_id();
  // The place became free through the move, and somebody used it. Moving the original back would
  // replace this newer file, which exists nowhere else.
  write_dated(photo, "a new file of the same name", 2);

  const Result<std::string> blocked = undo();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().plain_text(),
            "Undo could not reverse 1 of 1 file operations; it can be tried again once they are "
            "free: " + target("photo.jpg") + " -> " + photo + " (move): another file stands at " + photo);
  // Both files must be untouched: the new one where it was written, the original where the move
  // had put it.
  EXPECT_EQ(read_file(photo), "a new file of the same name");
  EXPECT_EQ(read_file(target("photo.jpg")), "original");
  EXPECT_EQ(newest_manifest_id(), id) << "still undoable";

  // Once the place is free, the same undo goes through. A blocked move back therefore must not be
  // marked as undone, or the original would stay in the destination with no way to return it.
  fs::remove(photo);
  EXPECT_EQ(undo(id), id);
  EXPECT_EQ(read_file(photo), "original");
  EXPECT_TRUE(files_below(destination_).empty());
}

TEST_F(FileOperationsTest, AnEntryThatFailsStopsTheRunAndWhatWasDoneStaysUndoable) {
  const std::vector<std::string> files = add_sample_library();
  const TreeSnapshot before = snapshot(library_);
  std::vector<SortPlanEntry> plan = plan_into(destination_, files, "move");
  // The file has a row in the catalogue but does not exist on the disk. Without the row the check
  // of the whole plan would refuse it before anything moved, and the test would not reach the
  // failure in the middle of a run.
  catalogue((library_ / "gone.jpg").string());
  // It becomes the third entry: two files have moved by the time it fails, and the rest of the
  // plan is still ahead.
  plan.insert(plan.begin() + 2, {(library_ / "gone.jpg").string(), target("gone.jpg"), "move"});

  const Result<std::string> applied = apply(plan, CollisionMode::kRename);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().plain_text(), "move " + (library_ / "gone.jpg").string() + " -> " +
                                             target("gone.jpg") + ": No such file or directory (os error 2)");
  // The first two entries share the name IMG_0001.JPG, so the second one arrived as
  // IMG_0001_1.JPG. The target of the failing entry left no trace.
  EXPECT_EQ(files_below(destination_), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
  EXPECT_TRUE(fs::exists(files[2])) << "later entries are not tried";
  // The apply returned an error and so no manifest text, yet the two moves it had made are stored
  // and can be undone like those of a complete run.
  ASSERT_TRUE(undo());
  EXPECT_EQ(snapshot(library_), before);
}

TEST_F(FileOperationsTest, RenameModeFailsWhenEveryFreeNameIsTaken) {
  const std::string photo = add_library_file("a/x.jpg", "mine");
  write_dated(destination_ / "x.jpg", "taken");
  // Takes each name the rename mode may try, from x_1.jpg to x_9999.jpg. One number fewer here
  // would leave a free name, and the copy would succeed.
  for (unsigned i = 1; i <= 9999; ++i) write_dated(destination_ / ("x_" + std::to_string(i) + ".jpg"), "");
  const Result<std::string> applied = apply({{photo, target("x.jpg"), "copy"}}, CollisionMode::kRename);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().causes().front(),
            "no free name beside " + target("x.jpg") + ": x_1.jpg to x_9999.jpg are all taken");
  EXPECT_EQ(read_file(target("x.jpg")), "taken");
  // x.jpg and its 9999 numbered neighbours make 10000 files, so the failed copy added nothing, not
  // even a temporary file.
  EXPECT_EQ(files_below(destination_).size(), 10000u);
}

TEST_F(FileOperationsTest, DryRunsTouchNothing) {
  const std::string photo = add_library_file("a/x.jpg", "mine");
  // The second source neither exists nor has a row in the catalogue. A real run would refuse it; a
  // dry run answers with the plan as it stands, so its manifest is no promise that the real run
  // will succeed.
  const std::vector<SortPlanEntry> plan = {{photo, target("new/x.jpg"), "move"},
                                           {"/no/such/file.jpg", target("y.jpg"), "move"}};
  const Result<std::string> dry = apply(plan, CollisionMode::kRename, /*dry_run=*/true);
  ASSERT_TRUE(dry);
  EXPECT_EQ(*dry, write_operation_manifest({{photo, target("new/x.jpg"), "move"},
                                            {"/no/such/file.jpg", target("y.jpg"), "move"}}));
  // The target's parent folders are not created either, although the first entry would need both
  // the destination and "new" below it.
  EXPECT_FALSE(fs::exists(destination_));
  EXPECT_EQ(read_file(photo), "mine");
  EXPECT_EQ(newest_manifest_id(), "") << "a dry run stores nothing";
}

// A plan overwriting <data>/sorvi.db replaced the live catalogue, and an entry with the
// action "delete" was carried out as a copy that its undo then left behind.
TEST_F(FileOperationsTest, APlanIsCheckedWholeBeforeAnyFileMoves) {
  const std::string photo = add_library_file("a/x.jpg", "mine");
  fs::create_symlink(data_, dir_ / "link to data");
  // The message quotes the action exactly as the plan gave it. Actions are compared letter by
  // letter, so "Move" is as unknown as "delete".
  const auto unknown = [&](std::string_view action) {
    return "unknown action \"" + std::string(action) + "\" for " + photo +
           ": a plan entry can only move or copy";
  };
  // The message names the path as it was written, not its resolved form: the user finds the ".."
  // or the link from the plan in it again.
  const auto inside = [](const fs::path& path) {
    return "destination inside Sorvi's data folder: " + path.string();
  };
  const fs::path catalogue_file = data_ / "sorvi.db";
  // As text this path begins with the library folder, so a plain comparison of prefixes would let
  // it pass. Only after resolving ".." does it lead into the data folder.
  const fs::path through_dots = library_ / ".." / "data" / "x.jpg";
  // The link has to be resolved although the end of the path does not exist yet: there is no "new"
  // folder, so resolving only complete, existing paths would miss this one.
  const fs::path through_link = dir_ / "link to data" / "thumbs" / "new" / "x.jpg";
  struct Row {
    const char* name;
    SortPlanEntry refused;
    std::string message;
  } rows[] = {
      {"delete", {photo, target("y.jpg"), "delete"}, unknown("delete")},
      {"another letter case", {photo, target("y.jpg"), "Move"}, unknown("Move")},
      {"an archive entry", {photo, target("y.jpg"), "archive"}, unknown("archive")},
      {"the catalogue itself", {photo, catalogue_file.string(), "move"}, inside(catalogue_file)},
      {"through ..", {photo, through_dots.string(), "copy"}, inside(through_dots)},
      {"through a link", {photo, through_link.string(), "copy"}, inside(through_link)},
  };
  const std::uintmax_t catalogue_size = fs::file_size(catalogue_file);
  for (const Row& row : rows) {
    // The dry run comes first and must refuse the same entries with the same words, although it
    // does not ask whether a source exists or is catalogued.
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (dry_run ? ", dry run" : ""));
      // The refused entry comes second: the first must not have moved either.
      const Result<std::string> applied = apply({{photo, target("x.jpg"), "move"}, row.refused},
                                                CollisionMode::kOverwrite, dry_run);
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().plain_text(), row.message);
      EXPECT_EQ(read_file(photo), "mine");
      EXPECT_FALSE(fs::exists(destination_));
      EXPECT_EQ(fs::file_size(catalogue_file), catalogue_size);
      // This is where the path with ".." really leads, and the folder checked next is the one the
      // link leads to. Looking only at the destination would not notice a file or folder created
      // there.
      EXPECT_FALSE(fs::exists(data_ / "x.jpg"));
      EXPECT_FALSE(fs::exists(data_ / "thumbs" / "new"));
      EXPECT_EQ(newest_manifest_id(), "");
    }
  }
}

// The list mixes two ordinary photos with a missing file, a folder, a file without a row and a
// symbolic link. The four others are passed over, without stopping the archiving of the two that
// qualify.
TEST_F(FileOperationsTest, ArchivingTakesOnlyCatalogedRegularFiles) {
  const std::string first = add_library_file("a/x.jpg", "first", 1);
  const std::string second = add_library_file("b/x.jpg", "second", 2);
  const std::string stranger = (library_ / "c/stranger.jpg").string();
  write_dated(stranger, "not catalogued");
  const std::string folder = (library_ / "d").string();
  fs::create_directories(folder);
  // The folder, the missing file and the link all get rows, so that it is their state on the disk
  // that excludes them and not the catalogue.
  catalogue(folder);
  const std::string missing = (library_ / "missing.jpg").string();
  catalogue(missing);
  const std::string link = (library_ / "link.jpg").string();
  fs::create_symlink(first, link);
  catalogue(link);
  const TreeSnapshot before = snapshot(library_);

  OperationContext c = context();
  const fs::path archive = dir_ / "archive";
  const Result<std::string> archived =
      archive_media(c, {missing, folder, first, stranger, link, second}, archive.string());
  ASSERT_TRUE(archived) << archived.error().full_text();
  // Both photos are called x.jpg, and an archive takes no collision mode: the second is given the
  // free name x_1.jpg. The manifest lists only what was moved, in the order of the request.
  EXPECT_EQ(*archived, write_operation_manifest({{first, (archive / "x.jpg").string(), "archive"},
                                                 {second, (archive / "x_1.jpg").string(), "archive"}}));
  // The function answers with those of the given paths that have no row. Right after archiving
  // these are the two archived photos; after the undo the same question must give an empty list.
  EXPECT_EQ(db::uncatalogued_paths(db_, {first, second, missing, folder, link}),
            (std::vector<std::string>{first, second}))
      << "rows go only for the files that went";
  EXPECT_TRUE(fs::exists(stranger));
  EXPECT_TRUE(fs::is_symlink(link));

  ASSERT_TRUE(undo());
  EXPECT_EQ(snapshot(library_), before);
  EXPECT_EQ(db::uncatalogued_paths(db_, {first, second, missing, folder, link}),
            std::vector<std::string>{})
      << "the rows come back with their files";
  EXPECT_TRUE(files_below(archive).empty());

  // An archive that moved nothing leaves nothing to undo; one of files the library does
  // not hold is refused. An archive of only a stranger was kept as an empty operation.
  EXPECT_EQ(archive_media(c, {missing, folder}, archive.string()), "[]");
  EXPECT_EQ(archive_media(c, {}, archive.string()), "[]");
  // Among other files this stranger was passed over without a word. When nothing in the request is
  // catalogued, the caller gets an error instead of an empty success.
  EXPECT_EQ(archive_media(c, {stranger}, archive.string()).error().plain_text(),
            "not a catalogued file: " + stranger);
  EXPECT_EQ(newest_manifest_id(), "");
  EXPECT_EQ(snapshot(library_), before);
}

TEST_F(FileOperationsTest, PathsThatCouldEscapeAreRefusedBeforeAnythingIsTouched) {
  const std::string photo = add_library_file("a/x.jpg", "mine");
  // The length is given because a string made from the literal alone would end at its first
  // character, the NUL. System calls stop there too: they would see only the photo's own path,
  // while the program compares and stores the longer one.
  const std::string with_nul = photo + std::string("\0.jpg", 5);
  struct Row {
    const char* name;
    std::vector<SortPlanEntry> plan;
    std::string message;
  } rows[] = {
      {"relative target", {{photo, "dest/x.jpg", "copy"}}, "not an absolute path: \"dest/x.jpg\""},
      {"relative source", {{"x.jpg", target("x.jpg"), "copy"}}, "not an absolute path: \"x.jpg\""},
      {"NUL in a target", {{photo, target("x.jpg"), "copy"}, {photo, with_nul, "copy"}},
       "path contains a NUL character: \"" + photo + "\\0.jpg\""},
      {"not catalogued", {{photo, target("x.jpg"), "copy"}, {(library_ / "other.jpg").string(), target("o.jpg"), "copy"}},
       "not a catalogued file: " + (library_ / "other.jpg").string()},
  };
  // In the two longer plans the first entry is in order and only the second is not, so the missing
  // destination folder shows that all paths are checked before the first copy is made.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<std::string> applied = apply(row.plan, CollisionMode::kRename);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().plain_text(), row.message);
    EXPECT_FALSE(fs::exists(destination_));
  }
  OperationContext c = context();
  // Archiving applies the same rule to its sources with the same message, which is why the text of
  // the third row serves here again.
  EXPECT_EQ(archive_media(c, {photo, with_nul}, std::nullopt).error().plain_text(), rows[2].message);
  EXPECT_EQ(archive_media(c, {photo}, "relative/archive").error().plain_text(),
            "archive folder must be an absolute path: \"relative/archive\"");
  EXPECT_TRUE(fs::exists(photo));

  // A stored manifest naming such a path is never walked, and stays undoable.
  ASSERT_TRUE(db::save_operation_manifest(
      db_, "m", R"([{"fromPath":"/a\u0000b","toPath":")" + photo + R"(","action":"move"}])"));
  // The JSON escape becomes a real NUL when the manifest is parsed, so paths read back from the
  // catalogue need the same check as those of a new plan.
  EXPECT_EQ(undo().error().plain_text(), "path contains a NUL character: \"/a\\0b\"");
  EXPECT_EQ(newest_manifest_id(), "m");
  EXPECT_TRUE(fs::exists(photo));
}

TEST_F(FileOperationsTest, LinksAreNeverFollowedNorReplaced) {
  const std::string photo = add_library_file("a/x.jpg", "mine", 1);
  const fs::path elsewhere = dir_ / "elsewhere.jpg";
  write_dated(elsewhere, "must stay as it is", 2);
  fs::create_directories(destination_);
  fs::create_symlink(elsewhere, destination_ / "x.jpg");         // a link to a file
  // A check that follows links would call this name free, since the link's own target does not
  // exist. It is occupied all the same, and so must count as taken.
  fs::create_symlink(dir_ / "nowhere", destination_ / "y.jpg");  // a dangling link
  const std::string linked_source = (library_ / "a/link.jpg").string();
  fs::create_symlink(photo, linked_source);
  // The row makes sure that the move at the end is refused for being a link and not for being
  // unknown to the library.
  catalogue(linked_source);
  const TreeSnapshot library_before = snapshot(library_), destination_before = snapshot(destination_);

  const std::vector<SortPlanEntry> plan = {{photo, target("x.jpg"), "copy"}, {photo, target("y.jpg"), "copy"}};
  // Both links count as occupied names, so the copies go beside them. Writing through the first
  // link would have changed elsewhere.jpg, which lies outside the destination.
  EXPECT_EQ(manifest_of(apply(plan, CollisionMode::kRename)),
            (std::vector<AppliedOp>{{photo, target("x_1.jpg"), "copy"}, {photo, target("y_1.jpg"), "copy"}}));
  EXPECT_EQ(read_file(elsewhere), "must stay as it is");
  ASSERT_TRUE(undo());
  EXPECT_EQ(snapshot(destination_), destination_before);

  // The overwrite mode moves the links themselves aside, and undo brings them back.
  EXPECT_EQ(manifest_of(apply(plan, CollisionMode::kOverwrite)).size(), 4u);
  // The 4 operations are two links set aside and two copies. Reading the content alone would
  // follow a link, so the next check confirms that a real file now stands here.
  EXPECT_EQ(read_file(target("x.jpg")), "mine");
  EXPECT_FALSE(fs::is_symlink(target("x.jpg")));
  EXPECT_EQ(read_file(elsewhere), "must stay as it is");
  ASSERT_TRUE(undo());
  EXPECT_EQ(snapshot(destination_), destination_before);

  const Result<std::string> from_link = apply({{linked_source, target("z.jpg"), "move"}}, CollisionMode::kRename);
  ASSERT_FALSE(from_link);
  EXPECT_EQ(from_link.error().causes().front(), "not a regular file");
  EXPECT_EQ(snapshot(library_), library_before);
}

TEST_F(FileOperationsTest, ManifestsOfOneSecondAreUndoneNewestFirst) {
  const std::string first = add_library_file("a/1.jpg", "1");
  const std::string second = add_library_file("a/2.jpg", "2");
  OperationContext c = context();
  const fs::path archive = dir_ / "archive";
  ASSERT_TRUE(archive_media(c, {first}, archive.string()));
  // Has to be read before the second archive is made, as from then on the newest manifest is
  // another one.
  const std::string first_id = newest_manifest_id();
  ASSERT_TRUE(archive_media(c, {second}, archive.string()));
  const std::string second_id = newest_manifest_id();
  ASSERT_NE(first_id, second_id);
  // Whatever second they were stored in, the one stored last is undone first.
  ASSERT_TRUE(db_.lock()->exec("UPDATE operation_manifests SET created_at = '2024-01-01 10:00:00'"));
  // With equal times the order must come from something other than created_at. Undoing the older
  // operation first is refused, because a later one may have built on the places it filled or
  // freed.
  EXPECT_EQ(undo(first_id).error().plain_text(), "Undo the most recent action first.");
  EXPECT_EQ(undo(), second_id);
  EXPECT_TRUE(fs::exists(second));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(undo(first_id), first_id);
  EXPECT_TRUE(fs::exists(first));
}

TEST_F(FileOperationsTest, AMoveAcrossFileSystemsKeepsBytesTimesAndPermissions) {
  const std::vector<std::string> files = add_sample_library();
  // Makes one file readable only, without write permission even for its owner, so that the copy
  // cannot pass by simply ending up with default permissions.
  fs::permissions(files[1], fs::perms::owner_read | fs::perms::group_read);
  const TreeSnapshot before = snapshot(library_);
  FaultyFileSystem faulty(*real_fs_);
  faulty.pretend_cross_device(true);
  // The apply() helper would use the real file system, so the context is built around the faulty
  // one. The same context serves the undo, which makes the way back a move across file systems
  // too.
  OperationContext c = context(faulty);
  const Result<std::string> moved = apply_sort_plan(c, plan_into(destination_, files, "move"), false,
                                                    CollisionMode::kRename);
  ASSERT_TRUE(moved) << moved.error().full_text();
  EXPECT_TRUE(files_below(library_).empty());
  // The destination holds the same files (IMG_0001 twice, one renamed), nothing more.
  TreeSnapshot arrived = snapshot(destination_);
  // An equal count rules out a temporary file left beside the arrivals. The two entries compared
  // next include the file whose permissions were changed, which arrived under a new name.
  ASSERT_EQ(arrived.size(), files.size());
  EXPECT_EQ(arrived.at("IMG_0001_1.JPG"), before.at("b/IMG_0001.JPG"));
  EXPECT_EQ(arrived.at(".hidden.jpg"), before.at("c/.hidden.jpg"));
  ASSERT_TRUE(undo_newest_operation(c, std::nullopt));
  EXPECT_EQ(snapshot(library_), before);
  EXPECT_TRUE(files_below(destination_).empty());
}

TEST_F(FileOperationsTest, AMoveOntoAFullFileSystemStopsAndWhatArrivedGoesBack) {
  // The sizes are chosen for a file system of 64 KiB, which is 65,536 bytes: one file of 40,000
  // bytes fits, while two would need 80,000. The second move therefore runs out of space partway
  // through its copy.
  const std::string first = add_library_file("a/1.jpg", std::string(40'000, '1'), 1);
  const std::string second = add_library_file("a/2.jpg", std::string(40'000, '2'), 2);
  const std::string third = add_library_file("a/3.jpg", std::string(40'000, '3'), 3);
  const TreeSnapshot before = snapshot(library_);
  fs::create_directories(destination_);
  // The body answers with a number instead of using assertions: 0 for success, 1 to 5 for the
  // check that failed, and 77 when the small file system cannot be mounted, which skips the test.
  const int code = in_own_mount_namespace([&]() -> int {
    if (::mount("tmpfs", destination_.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    const Result<std::string> applied = apply(plan_into(destination_, {first, second, third}, "move"),
                                              CollisionMode::kRename);
    const std::string expected =
        "move " + second + " -> " + target("2.jpg") + ": No space left on device (os error 28)";
    if (applied || applied.error().plain_text() != expected) return 1;
    // The first file arrived whole; the second is untouched, with no partial copy.
    if (files_below(destination_) != std::vector<std::string>{"1.jpg"}) return 2;
    // The source may only go once its copy is complete, so the second file still has all its
    // bytes. The third was not tried, although its source is in order.
    if (read_file(second) != std::string(40'000, '2') || !fs::exists(third)) return 3;
    if (!undo()) return 4;
    if (snapshot(library_) != before || !files_below(destination_).empty()) return 5;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0);
}

TEST_F(FileOperationsTest, AMoveWhoseSourceCannotBeRemovedStillCountsAndUndoes) {
  const std::string photo = add_library_file("a/x.jpg", "mine", 1);
  const TreeSnapshot before = snapshot(library_);
  bool seen = false;
  // Which call removes the source is an inner detail of the move, so each pass lets a later call
  // fail until one leaves a successful move with its source still in place. The upper bound only
  // ends the search.
  for (std::size_t call = 1; call < 60 && !seen; ++call) {
    // A new instance in each pass starts with no earlier fault or count, so the number of the call
    // means the same thing every time.
    FaultyFileSystem faulty(*real_fs_);
    faulty.pretend_cross_device(true);
    faulty.inject(call, FaultyFileSystem::Fault::kFail);
    OperationContext c = context(faulty);
    const Result<std::string> applied =
        apply_sort_plan(c, {{photo, target("x.jpg"), "move"}}, false, CollisionMode::kRename);
    if (applied && fs::exists(photo)) {  // only the removal of the source failed
      seen = true;
      EXPECT_EQ(manifest_of(applied), (std::vector<AppliedOp>{{photo, target("x.jpg"), "move"}}));
      EXPECT_EQ(read_file(target("x.jpg")), "mine");
    }
    // Whatever the injected fault left behind is undone over the real file system, where nothing
    // fails any more. The state must be as before after every pass, since the next one starts from
    // it.
    OperationContext real = context();
    ASSERT_TRUE(undo_everything(real).empty());
    ASSERT_EQ(snapshot(library_), before);
    ASSERT_TRUE(files_below(destination_).empty());
  }
  // Without this the test would pass even if no call had produced the case it is about.
  EXPECT_TRUE(seen);
}

// photo.jpg and photo.png of one stem got one sidecar between them: the second copy none.
TEST_F(FileOperationsTest, AnExportGivesEachCopyItsOwnSidecarAndItsUndoRemovesThem) {
  const std::string photo = add_library_file("a/photo.jpg", "a photo", 1);
  const std::string same_stem = add_library_file("b/photo.png", "the same photo as PNG", 2);
  const std::string beach = add_library_file("c/beach.jpg", "a beach", 3);
  const std::string dune = add_library_file("c/dune.jpg", "a dune", 3);
  // Another file's sidecar already stands where beach.jpg's copy would get its own; for
  // dune.jpg both of its names are taken.
  write_dated(destination_ / "beach.CR2", "a raw photo", 4);
  write_dated(destination_ / "beach.xmp", "<x:xmpmeta>the raw photo's edits</x:xmpmeta>", 4);
  write_dated(destination_ / "dune.xmp", "<x:xmpmeta>someone's</x:xmpmeta>", 4);
  write_dated(destination_ / "dune.jpg.xmp", "<x:xmpmeta>someone else's</x:xmpmeta>", 4);
  const TreeSnapshot destination_before = snapshot(destination_);
  // The keywords are looked up by the path of the original, not by that of the copy, which may
  // have been renamed on arrival.
  const SidecarKeywords keywords{
      {photo, {"Tom & Jerry", "sea"}}, {same_stem, {"png"}}, {beach, {"sand"}}};
  const std::vector<SortPlanEntry> plan =
      plan_into(destination_, {photo, same_stem, beach, dune}, "copy");

  OperationContext c = context();
  const std::vector<AppliedOp> ops = manifest_of(apply_sort_plan(c, plan, false, CollisionMode::kRename, &keywords));
  // The sidecars follow after all the copies, and each names the copy it belongs to as its source,
  // not the original. photo.jpg comes first and gets photo.xmp; photo.png finds that name taken
  // and falls back to photo.png.xmp.
  EXPECT_EQ(ops,
            (std::vector<AppliedOp>{{photo, target("photo.jpg"), "copy"},
                                    {same_stem, target("photo.png"), "copy"},
                                    {beach, target("beach.jpg"), "copy"},
                                    {dune, target("dune.jpg"), "copy"},
                                    {target("photo.jpg"), target("photo.xmp"), "sidecar"},
                                    {target("photo.png"), target("photo.png.xmp"), "sidecar"},
                                    {target("beach.jpg"), target("beach.jpg.xmp"), "sidecar"}}));
  EXPECT_EQ(read_file(target("photo.xmp")), media::new_xmp_sidecar_packet(keywords.at(photo)));
  EXPECT_EQ(read_file(target("photo.png.xmp")),
            media::new_xmp_sidecar_packet(keywords.at(same_stem)));
  // These stood in the destination before the export and belong to others, so neither the export
  // nor its undo may write to them or remove them.
  for (const char* theirs : {"beach.xmp", "dune.xmp", "dune.jpg.xmp"}) {
    EXPECT_EQ(snapshot(destination_).at(theirs), destination_before.at(theirs)) << theirs;
  }
  ASSERT_TRUE(undo());
  EXPECT_EQ(snapshot(destination_), destination_before);

  // A sidecar that another program added to since stays, and the copy it describes
  // with it; everything else goes.
  ASSERT_TRUE(apply_sort_plan(c, plan, false, CollisionMode::kRename, &keywords));
  // The sidecar now differs from what the export wrote, and the undo notices this from its
  // content. Deleting it would lose a change that is stored nowhere else.
  sorvi::testing::write_file(target("photo.xmp"), read_file(target("photo.xmp")) + "<!-- rated 5 -->");
  const Result<std::string> undone = undo();
  ASSERT_FALSE(undone);
  EXPECT_THAT(undone.error().plain_text(),
              HasSubstr("the sidecar " + target("photo.xmp") + " stays: it holds more than the export wrote"));
  // The six files are the four that were there before, plus photo.xmp and the photo.jpg it
  // describes. The other copies and their sidecars are gone, so one kept pair does not hold up the
  // rest of the undo.
  EXPECT_EQ(files_below(destination_),
            (std::vector<std::string>{"beach.CR2", "beach.xmp", "dune.jpg.xmp", "dune.xmp",
                                      "photo.jpg", "photo.xmp"}));
}

}  // namespace
}  // namespace sorvi::organise::testing

namespace sorvi::organise::testing {
namespace {

// The catalogue as another writer leaves it while it holds the write lock past the busy
// timeout: the chosen calls fail as SQLite's do then, the rest reach the real store.
class BusyCatalogue final : public OperationStore {
 public:
  // Only a reference is kept, so the wrapped store must outlive this object.
  explicit BusyCatalogue(OperationStore& store) : store_(store) {}

  // Both switches can be changed in the middle of a test. While they are off, every call goes
  // through to the real store.
  bool mark_busy = false;
  bool newest_busy = false;

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override {
    return store_.uncatalogued(paths);
  }
  Result<bool> has_manifest(std::string_view id) override { return store_.has_manifest(id); }
  Result<bool> is_undone(std::string_view id) override { return store_.is_undone(id); }
  Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
              std::string_view text) override {
    return store_.keep(id, operations, text);
  }
  Result<std::vector<std::string>> paths_set_aside(std::string_view id) override {
    return store_.paths_set_aside(id);
  }
  // Still works while mark_busy is set, so an undo can bring the rows back and then fail at the
  // mark alone.
  TakenBack take_back(std::string_view id, const std::vector<AppliedOp>& operations) override {
    return store_.take_back(id, operations);
  }
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override {
    if (newest_busy) return fail(locked());
    return store_.newest_undoable();
  }
  Result<std::vector<std::pair<std::string, std::string>>> partly_undone() override {
    return store_.partly_undone();
  }
  Status mark_undone(std::string_view id, const std::vector<std::string>& returned) override {
    // Fails before the real store is reached, so the mark is truly not written and a later
    // recovery has something to do.
    if (mark_busy) return fail(locked());
    return store_.mark_undone(id, returned);
  }

 private:
  static AppError locked() {
    return AppError("database is locked").with_code(db::kCatalogueBusyCode);
  }
  OperationStore& store_;
};

class BusyCatalogueTest : public FileOperationsTest {
 protected:
  // Differs from a context with the plain store only in the catalogue it sees. The journals must
  // lie in the same folder, because the recovery that runs later with context() has to find what
  // the interrupted undo left there.
  OperationContext busy_context() {
    return {*real_fs_, busy_, data_ / "operation_journals", data_ / "Sorvi_Archive",
            scan::DataFolder(data_)};
  }
  // store_ belongs to a base class and is therefore constructed before this member and destroyed
  // after it.
  BusyCatalogue busy_{store_};
};

// 3 of 20 undos beside a writer that held the catalogue answered "database is locked"
// after every file and row had come back, and Activity still offered them.
TEST_F(BusyCatalogueTest, AnUndoWhoseFilesCameBackIsDoneThoughItsMarkMustWait) {
  const std::vector<std::string> files = add_sample_library();
  const auto before = snapshot(library_);
  ASSERT_TRUE(apply(plan_into(destination_, files, "move"), CollisionMode::kRename));
  const std::string id = newest_manifest_id();

  // Set only after the apply, so that the manifest is stored normally and the undo alone meets the
  // busy catalogue.
  busy_.mark_busy = true;
  OperationContext c = busy_context();
  const Result<std::string> undone = undo_newest_operation(c, std::nullopt);
  ASSERT_TRUE(undone) << undone.error().full_text();
  EXPECT_EQ(*undone, id);
  // The undo counts as a success because every file is back; the missing mark becomes a warning.
  // An error here would invite the user to undo again what is already undone.
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_THAT(c.warnings[0], HasSubstr("could not record it yet (database is locked)"));
  EXPECT_EQ(snapshot(library_), before);  // every file back, byte for byte

  // Once the catalogue is free, the next operation's recovery writes the mark: the run
  // is no longer offered for undo, and nothing moves again.
  busy_.mark_busy = false;
  OperationContext free = context();
  ASSERT_TRUE(recover_interrupted_operations(free));
  // Asks the real store for the mark itself, since an empty answer from newest_manifest_id() could
  // also come from a failed lookup.
  EXPECT_TRUE(*store_.is_undone(id));
  EXPECT_EQ(newest_manifest_id(), "");
  EXPECT_EQ(snapshot(library_), before);
  // The journal is what carried the finished undo over to the recovery, so it may go only once the
  // mark is written.
  EXPECT_TRUE(files_below(data_ / "operation_journals").empty());
}

TEST_F(BusyCatalogueTest, ARefusalBeforeAnythingMovedSaysSoInTheUsersWords) {
  const std::vector<std::string> files = add_sample_library();
  ASSERT_TRUE(apply(plan_into(destination_, files, "move"), CollisionMode::kRename));
  const auto moved = snapshot(destination_);
  // Fails the very first question, which manifest to undo, so the undo stops before it knows of a
  // single file.
  busy_.newest_busy = true;
  OperationContext c = busy_context();
  const Result<std::string> undone = undo_newest_operation(c, std::nullopt);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().plain_text(),
            "Nothing was undone: the catalogue is busy with other work; try again in a moment");
  // The catalogue's own error is replaced here in both text and code. The new code tells the
  // caller that nothing has moved, which a general busy error would leave open.
  EXPECT_EQ(undone.error().code(), kBusyNothingMovedCode);
  EXPECT_EQ(snapshot(destination_), moved);
  EXPECT_FALSE(newest_manifest_id().empty());  // still offered, and undone once free
  busy_.newest_busy = false;
  EXPECT_TRUE(undo());
}

}  // namespace
}  // namespace sorvi::organise::testing
