#pragma once
// AppSettings: the user's preferences. The `settings` table keeps one text row per
// field under the field's name (the paused roots as a compact JSON array of texts);
// the front end exchanges the record as one JSON object with camelCase keys. Nothing
// keeps a copy between calls: every reader loads afresh over the defaults.
//
// Loading never fails: a missing row, a failed read or an unreadable value leaves the
// field's default. Storing writes every stored field, one statement each and without
// a transaction, and stops at the first failing write.
//
// Each get_setting and put_setting takes the CatalogDb's lock for its one statement;
// callers on the shared catalogue hold the SharedDb lock around a whole load or store.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_codec.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

struct AppSettings {
  bool onboarding_done = false;
  std::string performance_mode = "balanced";
  std::string theme = "dark";
  std::string language = "en";
  double face_match_threshold = 0.35;  // clamped to 0.05..0.95 when loaded
  // The least detector score of a face that is grouped into people and matched to
  // them (core/db/face_conditions.h); clamped to 0.6..0.99 when loaded. Real faces score
  // well above it; paintings, pets, patterns and blurred strangers mostly below.
  double face_min_detection_score = 0.85;
  bool calendar_use_mtime_fallback = false;
  // Off until the user turns it on: it sends the photos' positions and place names to
  // the geocoding service.
  bool place_names_online_lookup = false;
  bool local_photo_scanning = true;
  bool face_grouping_enabled = true;
  bool scene_analysis_enabled = true;
  bool advanced_tools = false;
  bool consumer_simple_mode = true;
  std::string region = "auto";       // never blank when loaded
  std::string date_format = "locale";  // never blank when loaded
  bool eula_accepted = false;
  bool file_watcher_enabled = true;
  bool separate_utility_captures = true;
  std::string places_map_mode = "auto";  // "auto", "flat" or "globe" when loaded
  std::vector<std::string> paused_library_roots;

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

inline constexpr double kMinFaceMatchThreshold = 0.05;
inline constexpr double kMaxFaceMatchThreshold = 0.95;
// The face worker reports no face below 0.6: a lower setting would mean the same.
inline constexpr double kMinFaceDetectionScore = 0.6;
inline constexpr double kMaxFaceDetectionScore = 0.99;

AppSettings default_settings();

// The stored text of one key, or none when the key has no row.
Result<std::optional<std::string>> get_setting(CatalogDb& db, std::string_view key);
// Inserts or replaces the key's row.
Status put_setting(CatalogDb& db, std::string_view key, std::string_view value);

// The settings over the defaults. Booleans are true only for the exact text "true";
// the thresholds must be finite decimal numbers and are clamped; region and
// date_format must not be blank (they are kept untrimmed); places_map_mode must be
// exactly "auto", "flat" or "globe"; paused roots must be a JSON array of texts.
AppSettings load_settings(CatalogDb& db);

// Writes every stored field: booleans as "true"/"false", texts as they are, the
// thresholds in their shortest plain decimal form, unclamped. All keys are written in one
// transaction: on the first write that fails, its error is returned and every row keeps
// its old value.
Status store_settings(CatalogDb& db, const AppSettings& settings);

}  // namespace sorvi::db

namespace sorvi {

// The JSON form. Reading: the 20 camelCase keys, other keys skipped; the fields from
// consumerSimpleMode on that the front end added later may be absent and take their
// defaults (not the stored values); an array holds the fields in order and may end
// after dateFormat.
template <>
struct JsonRecord<db::AppSettings> {
  using S = db::AppSettings;
  static constexpr std::string_view kName = "AppSettings";
  static constexpr auto kFields = std::make_tuple(
      field("onboardingDone", &S::onboarding_done),
      field("performanceMode", &S::performance_mode), field("theme", &S::theme),
      field("language", &S::language), field("faceMatchThreshold", &S::face_match_threshold),
      field("calendarUseMtimeFallback", &S::calendar_use_mtime_fallback),
      field("placeNamesOnlineLookup", &S::place_names_online_lookup),
      field("localPhotoScanning", &S::local_photo_scanning),
      field("faceGroupingEnabled", &S::face_grouping_enabled),
      field("sceneAnalysisEnabled", &S::scene_analysis_enabled),
      field("advancedTools", &S::advanced_tools),
      field("consumerSimpleMode", &S::consumer_simple_mode).defaulted(),
      field("region", &S::region), field("dateFormat", &S::date_format),
      field("eulaAccepted", &S::eula_accepted).defaulted().may_be_left_off(),
      field("fileWatcherEnabled", &S::file_watcher_enabled).defaulted().may_be_left_off(),
      field("separateUtilityCaptures", &S::separate_utility_captures).defaulted().may_be_left_off(),
      field("placesMapMode", &S::places_map_mode).defaulted().may_be_left_off(),
      field("pausedLibraryRoots", &S::paused_library_roots).defaulted().may_be_left_off(),
      field("faceMinDetectionScore", &S::face_min_detection_score).defaulted().may_be_left_off());
};

}  // namespace sorvi
