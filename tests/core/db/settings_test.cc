/*
 * Checks how application settings pass between the settings table, the AppSettings struct and
 * JSON. Texts are put into the table and loaded, whole structs are stored and loaded back, and
 * JSON objects and arrays are read without a database. The two ways in differ: loading from the
 * table replaces or clamps values it cannot use, while reading JSON reports an error for a wrong
 * type and does not clamp the threshold.
 */
#include "core/db/settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"

namespace sorvi::db {
namespace {

class Settings : public testing::CatalogTest {
 protected:
  // Writes the raw text under one key instead of going through store_settings, so that texts which
  // a typed store would not produce reach the loader.
  AppSettings load_with(std::string_view key, std::string_view value) {
    EXPECT_TRUE(put_setting(db_, key, value));
    return load_settings(db_);
  }
};

TEST_F(Settings, AnEmptyTableLoadsTheDefaults) {
  const AppSettings loaded = load_settings(db_);
  EXPECT_EQ(loaded, default_settings());
  EXPECT_TRUE(loaded.paused_library_roots.empty());
  // The whole text is compared, so the order of the 20 fields is fixed as well. The array form
  // read further down gives its values by position in this same order.
  EXPECT_EQ(to_json_text(loaded),
            R"({"onboardingDone":false,"performanceMode":"balanced","theme":"dark","language":"en",)"
            R"("faceMatchThreshold":0.35,"calendarUseMtimeFallback":false,"placeNamesOnlineLookup":false,)"
            R"("localPhotoScanning":true,"faceGroupingEnabled":true,"sceneAnalysisEnabled":true,)"
            R"("advancedTools":false,"consumerSimpleMode":true,"region":"auto","dateFormat":"locale",)"
            R"("eulaAccepted":false,"fileWatcherEnabled":true,"separateUtilityCaptures":true,)"
            R"("placesMapMode":"auto","pausedLibraryRoots":[],"faceMinDetectionScore":0.85})");
}

TEST_F(Settings, StoredTextsLoadByEachFieldsRule) {
  struct Case {
    const char* key;
    const char* stored;
    std::string loaded;  // the field's JSON value after loading
  };
  // Only the exact text "true" turns a flag on. Numbers that parse are clamped, the match
  // threshold to 0.05..0.95 and the detection score to 0.6..0.99, while unparsable or non-finite
  // ones give the default. A blank region becomes "auto", but " us " keeps its spaces and an empty
  // theme stays empty. One element that is not a string empties the whole list of roots.
  const Case cases[] = {
      {"advanced_tools", "true", "true"},
      {"place_names_online_lookup", "TRUE", "false"},
      {"place_names_online_lookup", "1", "false"},
      {"place_names_online_lookup", " true", "false"},
      {"face_match_threshold", "0.5", "0.5"},
      {"face_match_threshold", "0.01", "0.05"},
      {"face_match_threshold", "2", "0.95"},
      {"face_match_threshold", "-1e3", "0.05"},
      {"face_match_threshold", "abc", "0.35"},
      {"face_match_threshold", "", "0.35"},
      {"face_match_threshold", " 0.5", "0.35"},
      {"face_match_threshold", "0,5", "0.35"},
      {"face_match_threshold", "nan", "0.35"},
      {"face_match_threshold", "inf", "0.35"},
      {"face_match_threshold", "-Infinity", "0.35"},
      {"face_min_detection_score", "0.9", "0.9"},
      {"face_min_detection_score", "0.3", "0.6"},
      {"face_min_detection_score", "1", "0.99"},
      {"face_min_detection_score", "nan", "0.85"},
      {"theme", "", R"("")"},
      {"region", "   ", R"("auto")"},
      {"region", " us ", R"(" us ")"},
      {"date_format", "\t", R"("locale")"},
      {"places_map_mode", "flat", R"("flat")"},
      {"places_map_mode", "Globe", R"("auto")"},
      {"places_map_mode", "3d", R"("auto")"},
      {"paused_library_roots", R"(["/a","/b"])", R"(["/a","/b"])"},
      {"paused_library_roots", R"(["/a",3])", "[]"},
      {"paused_library_roots", "/a", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} = '{}'", c.key, c.stored));
    // Removes the previous case's row, so that the value loaded comes from this case's key alone.
    sql("DELETE FROM settings");
    const std::string json = to_json_text(load_with(c.key, c.stored));
    Result<Json> parsed = parse_json_text(json);
    ASSERT_TRUE(parsed);
    // The field's JSON key is the table key in camelCase.
    std::string camel;
    // Set by an underscore and spent on the next character: face_min_detection_score becomes
    // faceMinDetectionScore. The arithmetic below holds only for a letter a to z, so a key with a
    // digit after an underscore would need another rule.
    bool upper = false;
    for (char ch : std::string_view(c.key)) {
      if (ch == '_') {
        upper = true;
      } else {
        camel += upper ? static_cast<char>(ch - 'a' + 'A') : ch;
        upper = false;
      }
    }
    // Compared as JSON text, so expected strings carry their own quotes and an empty theme is
    // written as two quote characters.
    EXPECT_EQ((*parsed)[camel].dump(), c.loaded);
  }
}

TEST_F(Settings, StoreThenLoadRoundTripsAndTheThresholdIsStoredUnclamped) {
  AppSettings settings = default_settings();
  settings.onboarding_done = true;
  settings.theme = "light";
  // Above the upper limit of 0.95. The store writes it as it is and only the load clamps it, so
  // the table holds "2" while the loaded struct has 0.95.
  settings.face_match_threshold = 2;
  settings.region = " us ";
  settings.places_map_mode = "globe";
  settings.eula_accepted = true;
  // The quotes inside the second path must survive being escaped into the stored JSON list and
  // read back.
  settings.paused_library_roots = {"/photos/old", "/photos/\"quoted\""};
  ASSERT_TRUE(store_settings(db_, settings));
  EXPECT_EQ(scalar("SELECT value FROM settings WHERE key = 'face_match_threshold'"), "2");
  EXPECT_EQ(scalar("SELECT value FROM settings WHERE key = 'onboarding_done'"), "true");
  // One row for each field, including those left at their defaults.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM settings"), "20");
  AppSettings expected = settings;
  expected.face_match_threshold = 0.95;
  EXPECT_EQ(load_settings(db_), expected);

  settings.face_match_threshold = 1;
  ASSERT_TRUE(store_settings(db_, settings));
  EXPECT_EQ(scalar("SELECT value FROM settings WHERE key = 'face_match_threshold'"), "1");
}

// Regression: a store that failed half-way left a mixture of old and new settings.
TEST_F(Settings, AStoreThatFailsHalfWayLeavesTheOldSettings) {
  // The rows must exist first: the trigger fires on updates, and a store into an empty table would
  // only insert and never meet it.
  ASSERT_TRUE(store_settings(db_, default_settings()));
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = 'face_match_threshold' "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  // The changed fields lie on both sides of the threshold in field order, onboarding and language
  // before it and the advanced tools after it, so a partial store shows whichever side was kept.
  AppSettings changed = default_settings();
  changed.onboarding_done = true;
  changed.language = "fi";
  changed.face_match_threshold = 0.5;
  changed.advanced_tools = true;
  Status stored = store_settings(db_, changed);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().plain_text(), "disk says no");
  EXPECT_EQ(load_settings(db_), default_settings());

  sql("DROP TRIGGER refuse");
  // The same store passes once the trigger is gone, so the failed one must not leave a transaction
  // open. The threshold of 0.5 lies within its limits and loads back unchanged.
  ASSERT_TRUE(store_settings(db_, changed));
  EXPECT_EQ(load_settings(db_), changed);
}

TEST(SettingsJson, ReadsTheFrontEndsObjectAndArrayForms) {
  // The 13 fields an object must have, without braces so that each case can append its own. The
  // other seven may be left out and then take their defaults.
  const std::string required =
      R"("onboardingDone":true,"performanceMode":"performance","theme":"light","language":"fi",)"
      R"("faceMatchThreshold":1,"calendarUseMtimeFallback":false,"placeNamesOnlineLookup":true,)"
      R"("localPhotoScanning":true,"faceGroupingEnabled":false,"sceneAnalysisEnabled":true,)"
      R"("advancedTools":false,"region":"auto","dateFormat":"iso")";
  // An unknown key is ignored rather than refused.
  Result<AppSettings> minimal = read_json_text<AppSettings>("{" + required + R"(,"extra":1})");
  ASSERT_TRUE(minimal) << minimal.error().plain_text();
  // An integer is accepted for the number and kept at 1, although loading the same value from the
  // table would give 0.95.
  EXPECT_EQ(minimal->face_match_threshold, 1.0);
  EXPECT_TRUE(minimal->consumer_simple_mode);
  EXPECT_FALSE(minimal->eula_accepted);
  EXPECT_TRUE(minimal->file_watcher_enabled);
  EXPECT_TRUE(minimal->separate_utility_captures);
  EXPECT_EQ(minimal->places_map_mode, "auto");

  Result<AppSettings> paused =
      read_json_text<AppSettings>("{" + required + R"(,"pausedLibraryRoots":["/a","/b"]})");
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->paused_library_roots, (std::vector<std::string>{"/a", "/b"}));

  struct Bad {
    std::string json;
    std::string message;
  };
  // Where a case repeats a key that the required fields already hold, the later value is the one
  // that must raise the error. The array of 13 ends before the date format, the last field that
  // has no default, and the one of 21 has an element too many.
  const Bad bad[] = {
      {R"({"onboardingDone":true})", "missing field `performanceMode`"},
      {"{" + required + R"(,"faceMatchThreshold":"0.5"})",
       R"(invalid type: string "0.5", expected f64)"},
      {"{" + required + R"(,"theme":null})", "invalid type: null, expected a string"},
      {"5", "invalid type: integer `5`, expected struct AppSettings"},
      {R"([true,"balanced","dark","en",0.35,false,true,true,true,true,false,true,"auto"])",
       "invalid length 13, expected struct AppSettings with 20 elements"},
      {R"([true,"balanced","dark","en",0.35,false,true,true,true,true,false,true,"auto","locale",)"
       R"(false,true,true,"auto",[],0.85,1])",
       "invalid length 21, expected fewer elements in array"},
  };
  for (const Bad& b : bad) {
    Result<AppSettings> read = read_json_text<AppSettings>(b.json);
    ASSERT_FALSE(read) << b.json;
    EXPECT_EQ(read.error().plain_text(), b.message);
  }
  // Fourteen elements reach the date format, so the remaining six take their defaults. The twelfth
  // is consumerSimpleMode, and its false must win over the default of true.
  Result<AppSettings> short_array = read_json_text<AppSettings>(
      R"([true,"balanced","dark","en",0.35,false,true,true,true,true,false,false,"auto","locale"])");
  ASSERT_TRUE(short_array);
  EXPECT_FALSE(short_array->consumer_simple_mode);
  EXPECT_TRUE(short_array->file_watcher_enabled);
}

}  // namespace
}  // namespace sorvi::db
