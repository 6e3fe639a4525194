// The placements everything is built from: free names beside a taken one, creations
// that never replace, and moves and copies across real file systems, one of them too
// small for the file.

#include "core/organise/file_moves.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "organise_fixture.h"

namespace sorvi::organise::testing {
namespace {

TEST(UniqueDestinationPath, TakesTheFirstFreeNumberedName) {
  ScratchDir dir;
  // A variable named fs does not hide the namespace in fs::path, because lookup of a name before
  // :: ignores variables.
  const std::unique_ptr<FileSystem> fs = make_real_file_system();
  // 251 + 4 = 255 bytes, the usual limit for one name on Linux. Adding "_1" costs two bytes, so
  // the stem shrinks to 249 and the result is 255 again.
  const std::string name_255 = std::string(251, 'l') + ".jpg";
  struct Row {
    const char* name;
    std::string target;
    std::vector<std::string> taken;  // besides the target itself
    std::string expected;
  } rows[] = {
      {"first number", "IMG_0001.JPG", {}, "IMG_0001_1.JPG"},
      {"next number", "IMG_0001.JPG", {"IMG_0001_1.JPG"}, "IMG_0001_2.JPG"},
      {"only the last extension", "archive.tar.gz", {}, "archive.tar_1.gz"},
      {"no extension", "README", {}, "README_1"},
      {"a dot file is all stem", ".hidden", {}, ".hidden_1"},
      {"a name ending in a dot", "name.", {}, "name_1."},
      {"no stem that is text", "\xFF\xFE.jpg", {}, "file_1.jpg"},
      {"a 255-byte name is cut to fit", name_255, {}, std::string(249, 'l') + "_1.jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row works in a folder named after it, so files of one row never count as taken in
    // another. Row names must therefore stay distinct and usable as folder names.
    const fs::path folder = dir / row.name;
    write_dated(folder / row.target, "taken");
    for (const std::string& other : row.taken) write_dated(folder / other, "taken");
    const Result<Path> free_name = unique_destination_path(*fs, folder / row.target);
    ASSERT_TRUE(free_name) << free_name.error().full_text();
    EXPECT_EQ(*free_name, folder / row.expected);
    EXPECT_LE(free_name->filename().native().size(), 255u);
  }
  // A link counts as taken, even one that leads nowhere.
  const fs::path links = dir / "links";
  fs::create_directories(links);
  // The link's target does not exist, so a check that follows links would call a_1.jpg free.
  fs::create_symlink(dir / "nowhere", links / "a_1.jpg");
  // a.jpg itself was never created, yet a numbered name comes back: the function does not test
  // whether the target is free, and a caller who wants the plain name has to try it first.
  EXPECT_EQ(unique_destination_path(*fs, links / "a.jpg"), links / "a_2.jpg");
  // A target without a folder stays in the working folder.
  EXPECT_EQ(unique_destination_path(*fs, "surely-not-here.jpg"), Path("./surely-not-here_1.jpg"));
}

TEST(RealFileSystem, NeverReplacesWhatStandsAtATarget) {
  ScratchDir dir;
  const std::unique_ptr<FileSystem> fs = make_real_file_system();
  write_dated(dir / "a.jpg", "mine");
  write_dated(dir / "sub/b.jpg", "theirs");
  fs::create_symlink(dir / "nowhere", dir / "sub/link.jpg");
  // Taken over the whole folder, so the comparison below also proves that the source a.jpg
  // survived the refused rename.
  const TreeSnapshot before = snapshot(dir.path());
  // One target is a regular file, the other a link that leads nowhere; both have to count as
  // taken.
  for (const char* taken : {"sub/b.jpg", "sub/link.jpg"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(fs->rename_new(dir / "a.jpg", dir / taken), Placement::kTaken);
    EXPECT_EQ(fs->copy_new(dir / "a.jpg", dir / taken), Placement::kTaken);
    EXPECT_EQ(fs->write_new(dir / taken, "new bytes"), Placement::kTaken);
  }
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "a link is never written through";
}

// A folder on a file system other than the scratch folder's, or none.
std::optional<fs::path> other_file_system_folder(const fs::path& scratch) {
  // Two paths lie on the same file system when their st_dev is equal. A failed stat, an equal
  // device or a folder that cannot be written all give nullopt, and the caller skips its test.
  struct stat here {}, there {};
  if (::stat(scratch.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0) return std::nullopt;
  if (here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) return std::nullopt;
  return fs::path("/dev/shm");
}

TEST_F(OrganiseTest, AMoveCrossesFileSystemsKeepingBytesTimeAndPermissions) {
  const std::optional<fs::path> shm = other_file_system_folder(dir_.path());
  if (!shm) GTEST_SKIP() << "/dev/shm is not another file system here";
  // A writable array, because mkdtemp replaces the X's in place; the folder's name can be read
  // from it only after the call.
  char pattern[] = "/dev/shm/sorvi-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path other = pattern;
  const std::string photo = add_library_file("a.jpg", std::string(300'000, 'x'), 7);
  // Mode 0604 is unlikely to come from default creation, so a move that forgot to carry the
  // permissions over would show. It is set before the snapshot, which has to contain it.
  fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const TreeSnapshot before = snapshot(library_);

  OperationContext c = context();
  const Result<std::string> moved =
      apply_sort_plan(c, {{photo, (other / "in/a.jpg").string(), "move"}}, false, CollisionMode::kRename);
  ASSERT_TRUE(moved) << moved.error().full_text();
  EXPECT_FALSE(fs::exists(photo));
  // The moved file must have the state recorded for the original, and nothing else may lie beside
  // it, such as a leftover temporary file.
  EXPECT_EQ(snapshot(other), (TreeSnapshot{{"in/a.jpg", before.at("a.jpg")}}));
  ASSERT_TRUE(undo_newest_operation(c, std::nullopt));
  EXPECT_EQ(snapshot(library_), before);
  EXPECT_TRUE(files_below(other).empty());
  // This folder lies outside the scratch folder, so the test removes it itself.
  fs::remove_all(other);
}

TEST_F(OrganiseTest, ACopyOntoAFullFileSystemSaysSoAndLeavesNoPartialFile) {
  const std::string big = add_library_file("big.jpg", std::string(200'000, 'b'), 3);
  const fs::path small = destination_;
  // The folder must exist before the mount, which needs a mount point.
  fs::create_directories(small);
  // The callback reports through its return code instead of test macros: 0 is success, 77 means
  // the mount is not possible here and skips the test, and each other number marks the check that
  // failed.
  const int code = in_own_mount_namespace([&]() -> int {
    // 64k is 65'536 bytes, far too little for the 200'000 of big.jpg, so the copy must run out of
    // space.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    OperationContext c = context();
    const Result<std::string> copied =
        apply_sort_plan(c, {{big, target("big.jpg"), "copy"}}, false, CollisionMode::kRename);
    if (copied) return 1;  // it cannot fit
    const std::string expected =
        "copy " + big + " -> " + target("big.jpg") + ": No space left on device (os error 28)";
    if (copied.error().plain_text() != expected) {
      fprintf(stderr, "message: %s\n", copied.error().plain_text().c_str());
      return 2;
    }
    // The system's reason already ends the message, and must also be listed once as a cause of its
    // own.
    if (copied.error().causes() != std::vector<std::string>{"No space left on device (os error 28)"}) return 3;
    // Neither the target nor a hidden temporary file, and no journal left to finish.
    if (!files_below(small).empty() || !files_below(data_ / "operation_journals").empty()) return 4;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0);
}

// Copies are made several at once; when the first does not fit, the later ones the
// disk took are not kept either: the run ends where it failed, leaving nothing behind.
TEST_F(OrganiseTest, CopiesMadeSideBySideAfterOneThatDidNotFitAreNotKept) {
  // The file that cannot fit goes first in the list, so the small ones come after the failure in
  // the plan.
  std::vector<std::string> files = {add_library_file("big.jpg", std::string(200'000, 'b'), 1)};
  // Seven files of 1000 bytes would fit in the 64k on their own. If they are missing afterwards,
  // it is because the run did not keep them, not because space ran out for them.
  for (int i = 0; i < 7; ++i) {
    files.push_back(add_library_file("small" + std::to_string(i) + ".jpg", std::string(1000, char('a' + i)), i));
  }
  const TreeSnapshot before = snapshot(library_);
  fs::create_directories(destination_);
  const int code = in_own_mount_namespace([&]() -> int {
    if (::mount("tmpfs", destination_.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    OperationContext c = context();
    const Result<std::string> copied =
        apply_sort_plan(c, plan_into(destination_, files, "copy"), false, CollisionMode::kRename);
    const std::string expected =
        "copy " + files[0] + " -> " + target("big.jpg") + ": No space left on device (os error 28)";
    // Success is tested first, so error() is read only from a failed result. The message must name
    // big.jpg, whichever copy finished first.
    if (copied || copied.error().plain_text() != expected) return 1;
    if (!files_below(destination_).empty()) return 2;
    if (!files_below(data_ / "operation_journals").empty()) return 3;
    // The sources must be untouched too, although the copies made from them were dropped.
    if (snapshot(library_) != before) return 4;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace sorvi::organise::testing
