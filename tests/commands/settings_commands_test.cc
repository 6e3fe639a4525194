/*
 * Saves and reads settings through the command dispatcher and compares the answers as JSON text.
 * Each test starts from its own harness, so the defaults are what a catalogue gives before any
 * save.
 */
#include "commands/settings_commands.h"

#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"

namespace sorvi::commands {
namespace {

using testing::answer;
using testing::DispatchHarness;
using testing::rejection;

TEST(Settings, AFreshCatalogueGivesTheDefaults) {
  DispatchHarness harness;
  EXPECT_EQ(answer(harness, "get_settings"), to_json_text(db::default_settings()));
}

TEST(Settings, SavedValuesComeBackWithTheLoadTimeClamps) {
  DispatchHarness harness;
  db::AppSettings saved;
  saved.onboarding_done = true;
  saved.theme = "light";
  saved.face_match_threshold = 2.5;
  saved.places_map_mode = "sideways";
  saved.region = "  ";
  saved.paused_library_roots = {"/photos/old", "/photos/tmp"};
  // Doubled braces are literal in the format string, so only the inner `{}` is replaced, by the
  // whole record.
  const std::string arguments = fmt::format(R"({{"settings":{}}})", to_json_text(saved));
  EXPECT_EQ(answer(harness, "save_settings", arguments), "null");

  // Only the three out-of-range values differ from what was saved: 2.5 comes back as the maximum,
  // and "sideways" and the blank region as "auto".
  db::AppSettings expected = saved;
  expected.face_match_threshold = db::kMaxFaceMatchThreshold;
  expected.places_map_mode = "auto";
  expected.region = "auto";
  EXPECT_EQ(answer(harness, "get_settings"), to_json_text(expected));
}

TEST(Settings, AnIncompleteRecordIsRefusedBeforeAnythingIsStored) {
  DispatchHarness harness;
  // The valid theme in the refused record must not be stored either, which the second read shows.
  EXPECT_EQ(rejection(harness, "save_settings", R"({"settings":{"theme":"light"}})"),
            "invalid args `settings` for command `save_settings`: missing field "
            "`onboardingDone`");
  EXPECT_EQ(answer(harness, "get_settings"), to_json_text(db::default_settings()));
}

}  // namespace
}  // namespace sorvi::commands
