/*
 * Checks what the user is told when launching fails and what happens to the database files after a
 * reset. The dialog tests pass a recording double to the code and then read back the title and
 * body of the boxes it collected. The reset tests work on real files in a scratch folder,
 * comparing contents as well as names, so a file moved under the wrong name is noticed.
 */
#include "app/launch_dialogs.h"

#include <gtest/gtest.h>

#include "app/recording_dialogs.h"
#include "testing/scratch_dir.h"

namespace sorvi::app {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

TEST(LaunchDialogs, LongTextsAreCutOnACharacterBoundary) {
  struct Case {
    const char* name;
    std::string text;
    std::string body;
  };
  const std::string a1800(1800, 'a');
  // The limit is 1800 bytes of UTF-8, not characters, and the ellipsis comes on top of it. In the
  // last case the emoji fills bytes 1799 to 1802, so the cut backs up to 1798.
  const Case cases[] = {
      {"short", "short", "short"},
      {"exactly 1800 bytes", a1800, a1800},
      {"1801 single bytes", a1800 + "b", a1800 + "…"},
      // "ä" takes bytes 1800 and 1801: the cut falls before it.
      {"cut inside a character", std::string(1799, 'a') + "ä" + "tail",
       std::string(1799, 'a') + "…"},
      // A four-byte character over the mark.
      {"cut inside an emoji", std::string(1798, 'a') + "😀", std::string(1798, 'a') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fatal_dialog_body(c.text), c.body);
    testing::RecordingDialogs dialogs;
    show_fatal_dialog(dialogs, "Title", c.text);
    EXPECT_EQ(dialogs.boxes().at(0).body, c.body);
  }
}

TEST(LaunchDialogs, TheResetQuestionAsksAndReturnsTheAnswer) {
  for (bool yes : {true, false}) {
    testing::RecordingDialogs dialogs(yes);
    EXPECT_EQ(confirm_database_reset(dialogs, "open sorvi.db: file is not a database"), yes);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].title, "Sorvi — database error");
    EXPECT_EQ(dialogs.boxes()[0].body,
              "open sorvi.db: file is not a database\n\nReset the local Sorvi database and start "
              "fresh? Your photo files on disk are not deleted.");
  }
}

TEST(LaunchDialogs, AResetMovesTheCatalogueAndItsCompanionsAside) {
  ScratchDir dir;
  const auto db = dir / "sorvi.db";
  write_file(db, "main");
  write_file(dir / "sorvi.db-wal", "wal");
  write_file(dir / "sorvi.db-shm", "shm");
  write_file(dir / "other.txt", "stays");

  const std::vector<std::filesystem::path> moved = set_aside_database_files(db);
  ASSERT_EQ(moved.size(), 3u);
  for (const char* name : {"sorvi.db", "sorvi.db-wal", "sorvi.db-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  }
  // The indexes fix the order of the returned paths: companions first, main file last.
  EXPECT_EQ(read_file(moved[0]), "wal");
  EXPECT_EQ(read_file(moved[1]), "shm");
  EXPECT_EQ(read_file(moved[2]), "main");
  EXPECT_EQ(moved[2].parent_path(), dir.path());
  EXPECT_TRUE(moved[2].filename().string().starts_with("sorvi.db.reset-"));
  EXPECT_EQ(read_file(dir / "other.txt"), "stays");

  // A second reset in the same second keeps both old catalogues.
  write_file(db, "second");
  // Only the main file was written again, so one path comes back. Its name must differ from the
  // earlier one, or "main" would be overwritten.
  const std::vector<std::filesystem::path> again = set_aside_database_files(db);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(read_file(again[0]), "second");
  EXPECT_EQ(read_file(moved[2]), "main");
}

TEST(LaunchDialogs, AResetWithoutCompanionsMovesTheMainFileOnly) {
  ScratchDir dir;
  write_file(dir / "sorvi.db", "main");
  EXPECT_EQ(set_aside_database_files(dir / "sorvi.db").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "sorvi.db"));
  // With nothing left to move, the answer is an empty list, not an error.
  EXPECT_TRUE(set_aside_database_files(dir / "sorvi.db").empty());
}

}  // namespace
}  // namespace sorvi::app
