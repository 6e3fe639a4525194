/*
 * Checks two things settled by environment variables: where the data folder lies, and the answers
 * given in place of dialogs. Both read variables through a lookup function, so each test passes
 * its own map and the machine's real environment plays no part.
 */
#include "platform/data_dir.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/headless_dialogs.h"

namespace sorvi::platform {
namespace {

// The returned function owns the map, so it stays usable after the argument is gone. An unset name
// gives nullopt, which keeps it distinct from a variable set to the empty string.
GetEnv fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDir, TheFlagThenTheVariableThenTheXdgFolderDecide) {
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> flag;
    std::map<std::string, std::string> env;
    std::filesystem::path expected;
  };
  const std::map<std::string, std::string> home_only = {{"HOME", "/home/ann"}};
  // The flag and SORVI_DATA_DIR name the folder itself, while the XDG and home paths get the
  // application's folder appended. A relative flag is joined to the current directory, but a
  // relative XDG_DATA_HOME is passed over for HOME. The flag cases set no HOME, so a flag is
  // enough alone.
  const Case cases[] = {
      {"home only", std::nullopt, home_only, "/home/ann/.local/share/com.sorvi.app"},
      {"xdg",
       std::nullopt,
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}},
       "/data/ann/com.sorvi.app"},
      {"relative xdg is ignored",
       std::nullopt,
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "rel"}},
       "/home/ann/.local/share/com.sorvi.app"},
      {"empty xdg is ignored",
       std::nullopt,
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}},
       "/home/ann/.local/share/com.sorvi.app"},
      {"variable",
       std::nullopt,
       {{"HOME", "/home/ann"}, {"SORVI_DATA_DIR", "/srv/sorvi"}},
       "/srv/sorvi"},
      {"flag wins", "/tmp/flag", {{"SORVI_DATA_DIR", "/srv/sorvi"}}, "/tmp/flag"},
      {"relative flag", "here", {}, std::filesystem::current_path() / "here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = resolve_data_dir(c.flag, fake_env(c.env));
    ASSERT_TRUE(dir.has_value()) << dir.error().full_text();
    EXPECT_EQ(*dir, c.expected);
  }
  // Without an absolute base to build on, the result is an error and not a path relative to
  // wherever the program started.
  EXPECT_FALSE(resolve_data_dir(std::nullopt, fake_env({})).has_value());
  EXPECT_FALSE(resolve_data_dir(std::nullopt, fake_env({{"HOME", "relative"}})).has_value());
}

TEST(HeadlessDialogs, AnswersComeFromTheEnvironment) {
  // Unset variables are no error: each answer just stays empty.
  auto none = HeadlessAnswers::from_environment(fake_env({}));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->confirm, std::nullopt);
  EXPECT_EQ(none->folder, std::nullopt);

  auto set = HeadlessAnswers::from_environment(
      fake_env({{"SORVI_HEADLESS_CONFIRM", "yes"}, {"SORVI_HEADLESS_FOLDER", "/photos"}}));
  ASSERT_TRUE(set.has_value());
  HeadlessDialogs dialogs(*set);
  EXPECT_TRUE(dialogs.ask_yes_no("Reset?", "body"));
  EXPECT_EQ(dialogs.pick_folder("Choose"), "/photos");

  // The match is case-sensitive, and an unknown word fails the whole reading instead of counting
  // as a no.
  EXPECT_FALSE(
      HeadlessAnswers::from_environment(fake_env({{"SORVI_HEADLESS_CONFIRM", "Yes"}})).has_value());
}

}  // namespace
}  // namespace sorvi::platform
