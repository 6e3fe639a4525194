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
  std::ofstream(blocker) << "not a folder";

  Result<AppState> state = open_app_state(blocker / "data");
  ASSERT_FALSE(state.has_value());
  EXPECT_FALSE(state.error().plain_text().empty());
}

// Sets an environment variable for the life of the object (tests run one per process).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ResolveDataDir, TakesTheFirstOfOptionEnvironmentXdgAndHome) {
  struct Case {
    std::string_view label;
    std::optional<fs::path> chosen;
    std::optional<std::string> sorvi_data_dir, xdg_data_home, home;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"option first", "/opt/d", "/env/d", "/xdg", "/home/u", "/opt/d"},
      {"then SORVI_DATA_DIR", {}, "/env/d", "/xdg", "/home/u", "/env/d"},
      {"then XDG_DATA_HOME", {}, "", "/xdg", "/home/u", "/xdg/com.sorvi.app"},
      {"then HOME", {}, {}, "", "/home/u", "/home/u/.local/share/com.sorvi.app"},
      {"none", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv sorvi("SORVI_DATA_DIR", c.sorvi_data_dir);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv home("HOME", c.home);
    Result<fs::path> dir = resolve_data_dir(c.chosen);
    if (c.expected) {
      ASSERT_TRUE(dir.has_value()) << dir.error().plain_text();
      EXPECT_EQ(*dir, *c.expected);
    } else {
      EXPECT_FALSE(dir.has_value());
    }
  }
}

}  // namespace
}  // namespace sorvi::app
