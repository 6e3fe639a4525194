/*
 * Opens the application state in scratch directories and checks both outcomes: a missing data
 * directory is created with its contents, and one that cannot be made comes back as an error
 * value.
 */
#include "app/app_state_factory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace sorvi::app {
namespace {

namespace fs = std::filesystem;

TEST(OpenAppState, CreatesTheDataDirectoryItsThumbnailsFolderAndTheCatalogue) {
  testing::ScratchDir temp;
  // None of these three levels exists yet, so opening has to make the parents as well as the last
  // folder.
  const fs::path data_dir = temp.path() / "not" / "yet" / "there";

  Result<AppState> state = open_app_state(data_dir);
  ASSERT_TRUE(state.has_value()) << state.error().full_text();
  EXPECT_EQ(state->data_dir, data_dir);
  EXPECT_EQ(state->thumbs_dir, data_dir / "thumbs");
  EXPECT_TRUE(fs::is_directory(data_dir / "thumbs"));
  EXPECT_TRUE(fs::is_regular_file(data_dir / "sorvi.db"));
  EXPECT_TRUE(state->db->lock().has_value());

  // A second opening beside the first, as the command-line door beside the window.
  EXPECT_TRUE(open_app_state(data_dir).has_value());
}

TEST(OpenAppState, ADataDirectoryThatCannotBeMadeFailsWithTheCataloguesError) {
  testing::ScratchDir temp;
  const fs::path blocker = temp.path() / "file";
  // The unnamed stream closes at the end of this statement, leaving a regular file where `data`
  // would need a parent folder.
  std::ofstream(blocker) << "not a folder";

  Result<AppState> state = open_app_state(blocker / "data");
  ASSERT_FALSE(state.has_value());
  EXPECT_FALSE(state.error().plain_text().empty());
}

}  // namespace
}  // namespace sorvi::app
