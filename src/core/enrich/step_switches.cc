/*
 * Decides which steps a run takes from its mode and the user's settings, and names the mode for
 * the log. Both functions depend on their arguments alone.
 */
#include "core/enrich/step_switches.h"

namespace sorvi::enrich {

StepSwitches step_switches(EnrichmentMode mode, const db::AppSettings& settings) {
  // Looking for faces or scenes needs local scanning as well as the feature's own switch.
  const bool faces = settings.local_photo_scanning && settings.face_grouping_enabled;
  const bool scenes = settings.local_photo_scanning && settings.scene_analysis_enabled;
  switch (mode) {
    case EnrichmentMode::kFull:
      return {.faces = faces,
              .scenes = scenes,
              .places = true,
              .final_matching = settings.face_grouping_enabled};
    case EnrichmentMode::kPlaces:
      // Members not named here keep their defaults.
      return {.places = true};
    case EnrichmentMode::kPeople:
      return {.faces = faces, .final_matching = settings.face_grouping_enabled};
    case EnrichmentMode::kScenes:
      return {.scenes = scenes};
  }
  return {};
}

std::string_view mode_log_name(EnrichmentMode mode) {
  switch (mode) {
    case EnrichmentMode::kFull: return "Full";
    case EnrichmentMode::kPlaces: return "Places";
    case EnrichmentMode::kPeople: return "People";
    case EnrichmentMode::kScenes: return "Scenes";
  }
  return "Full";
}

}  // namespace sorvi::enrich
