/*
 * Checks how overlapping library folders are told apart by spelling and by what the paths resolve
 * to on disk. The fixture builds a small tree with two directory links, and the tests pass
 * spellings of it to `find_root_conflict`, which judges a new folder against the listed ones, and
 * to `library_spelling`, which rewrites a file's path in the terms of its root. Both serve one
 * rule: a file reached by two routes must not end up under two paths.
 */
#include "core/scan/root_overlap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::ScratchDir;

// x/lib/sub with a link x/link to x/lib and a link x/lib/inner to x/lib/sub.
class RootOverlapTest : public ::testing::Test {
 protected:
  RootOverlapTest() {
    fs::create_directories(dir_ / "x" / "lib" / "sub");
    fs::create_directories(dir_ / "x" / "other");
    fs::create_directories(dir_ / "x" / "lib2");
    fs::create_directory_symlink(dir_ / "x" / "lib", dir_ / "x" / "link");
    // This link stays inside x/lib, so x/lib/inner looks like an ordinary subfolder although its
    // files already have paths under x/lib/sub.
    fs::create_directory_symlink(dir_ / "x" / "lib" / "sub", dir_ / "x" / "lib" / "inner");
  }

  // Joined as plain text, so that doubled slashes, dot parts and a trailing slash reach the tested
  // function unchanged.
  std::string at(std::string_view spelled) const {
    return dir_.path().string() + "/" + std::string(spelled);
  }

  ScratchDir dir_;
};

TEST_F(RootOverlapTest, SpellingsThatGiveEachFileOneRowAreAccepted) {
  const std::vector<std::string> listed = {at("x/lib")};
  // "x/lib2" shares its leading characters with "x/lib" but is a sibling, so a bare prefix
  // comparison would fail here. "x/lib/missing/deeper" does not exist on disk.
  for (const char* spelled : {"x/lib", "x/lib/sub", "x/lib/sub/", "x/lib/missing/deeper",
                              "x", "x/", "x/other", "x/lib2", "x/lib2/sub"}) {
    SCOPED_TRACE(spelled);
    EXPECT_EQ(find_root_conflict(at(spelled), listed), std::nullopt);
  }
  // Below a listed link, spelled through that link.
  EXPECT_EQ(find_root_conflict(at("x/link/sub"), std::vector<std::string>{at("x/link")}),
            std::nullopt);
  EXPECT_EQ(find_root_conflict("", listed), std::nullopt);
}

TEST_F(RootOverlapTest, OtherSpellingsOfTheSameFilesAreRefusedNamingTheListedFolder) {
  struct Case {
    const char* spelled;
    RootOverlap overlap;
  };
  const Case cases[] = {
      {"x/lib/", RootOverlap::kSameFolder},
      {"x/lib/../lib", RootOverlap::kSameFolder},
      {"x/./lib", RootOverlap::kSameFolder},
      {"x/link", RootOverlap::kSameFolder},
      {"x/lib//", RootOverlap::kSameFolder},
      {"x/link/sub", RootOverlap::kInside},
      {"x/lib//sub", RootOverlap::kInside},
      {"x/lib/./sub", RootOverlap::kInside},
      {"x/lib/inner", RootOverlap::kInside},
      {"x/other/../lib/sub", RootOverlap::kInside},
      {"x/lib/..", RootOverlap::kAround},
      {"x/other/..", RootOverlap::kAround},
  };
  // "x/lib/inner" resolves to the second entry exactly, yet the conflict expected is kInside with
  // "x/lib", the first entry that clashes.
  const std::vector<std::string> listed = {at("x/lib"), at("x/lib/sub"), at("x/other/none")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelled);
    const std::optional<RootConflict> conflict = find_root_conflict(at(c.spelled), listed);
    // Ends the whole test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->listed, at("x/lib"));
    EXPECT_EQ(conflict->overlap, c.overlap);
  }
}

TEST_F(RootOverlapTest, AListedFolderSpelledOtherwiseInsideTheNewOneIsRefused) {
  // "x/lib" itself would be fine beside "x/lib/sub", but not beside "x/lib/inner".
  const std::vector<std::string> listed = {at("x/lib/inner")};
  // A photo in sub would be x/lib/inner/a.jpg for the listed folder but x/lib/sub/a.jpg for the
  // new one.
  const std::optional<RootConflict> conflict = find_root_conflict(at("x/lib"), listed);
  ASSERT_TRUE(conflict.has_value());
  EXPECT_EQ(conflict->listed, at("x/lib/inner"));
  EXPECT_EQ(conflict->overlap, RootOverlap::kAround);
  EXPECT_EQ(find_root_conflict(at("x/lib"), std::vector<std::string>{at("x/lib/sub")}),
            std::nullopt);
}

// "/x/lib//a.jpg" given to the incremental indexing once made a second row beside the
// scan's "/x/lib/a.jpg".
TEST_F(RootOverlapTest, AFileIsSpelledAsTheWalkOfItsRootSpellsIt) {
  struct Case {
    const char* given;
    std::vector<std::string> roots;
    std::string spelled;
  };
  // The result keeps the root's own spelling, even the doubled slash of "x/lib//". The last file
  // lies under no root: its doubled slash collapses, but its ".." stays. No a.jpg is ever created,
  // so the answer cannot depend on the file existing.
  const Case cases[] = {
      {"x/lib//a.jpg", {at("x/lib")}, at("x/lib/a.jpg")},
      {"x/lib/./sub/a.jpg", {at("x/lib")}, at("x/lib/sub/a.jpg")},
      {"x/link/sub/a.jpg", {at("x/lib")}, at("x/lib/sub/a.jpg")},
      {"x/lib/inner/a.jpg", {at("x/lib")}, at("x/lib/sub/a.jpg")},
      {"x/other/../lib/a.jpg", {at("x/lib")}, at("x/lib/a.jpg")},
      {"x/lib/sub/a.jpg", {at("x/link")}, at("x/link/sub/a.jpg")},
      {"x/lib/a.jpg", {at("x/lib2"), at("x/lib/")}, at("x/lib/a.jpg")},
      {"x/lib/sub/a.jpg", {at("x/lib//")}, at("x/lib//sub/a.jpg")},
      {"x/lib2/..//lib2/a.jpg", {at("x/lib")}, at("x/lib2/../lib2/a.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(library_spelling(at(c.given), c.roots), c.spelled);
  }
}

}  // namespace
}  // namespace sorvi::scan
