/*
 * Turns the states of an enrichment run into what its progress events carry: a fixed code for the
 * interface and an English sentence for callers that read the text. The functions are plain
 * switches over enums and share no state, so the result depends on the arguments alone. A run's
 * mode maps to its opening status, whose code and text are then found like those of the others.
 */
#include "core/enrich/enrichment_status.h"

#include <fmt/format.h>

namespace sorvi::enrich {

std::string_view status_code(EnrichmentStatus status) {
  using S = EnrichmentStatus;
  switch (status) {
    case S::kLibraryEmpty: return "library_empty";
    case S::kLoadingFaceModels: return "loading_face_models";
    case S::kFaceModelsReady: return "face_models_ready";
    case S::kStartedFull: return "started_full";
    case S::kStartedPlaces: return "started_places";
    case S::kStartedPeople: return "started_people";
    case S::kStartedScenes: return "started_scenes";
    case S::kPlacesOffline: return "places_offline";
    case S::kLoadingSceneModel: return "loading_scene_model";
    case S::kMatchingFaces: return "matching_faces";
  }
  // Reached only by a value that is no enumerator. With no default label above, a compiler that
  // checks enum switches can point out a status added without a code.
  return "";
}

std::string status_text(EnrichmentStatus status, std::uint64_t total) {
  using S = EnrichmentStatus;
  switch (status) {
    case S::kLibraryEmpty: return "Library is empty - nothing to enrich.";
    case S::kLoadingFaceModels:
      // The one text that uses the total: 12 gives "Queued 12 item(s) - loading face models...".
      return fmt::format("Queued {} item(s) - loading face models...", total);
    case S::kFaceModelsReady: return "Face models ready.";
    case S::kStartedFull: return "Processing your library (faces, tags, places per item)...";
    case S::kStartedPlaces: return "Adding city and country names from GPS...";
    case S::kStartedPeople: return "Finding faces in each photo...";
    case S::kStartedScenes: return "Describing scenes and moments...";
    case S::kPlacesOffline:
      return "Online place look-up is off in Settings - only place names already known are used.";
    case S::kLoadingSceneModel: return "Loading scene-tag AI (first run can take a minute)...";
    case S::kMatchingFaces: return "Matching unnamed faces to known people...";
  }
  return "";
}

EnrichmentStatus started_status(EnrichmentMode mode) {
  switch (mode) {
    case EnrichmentMode::kFull: return EnrichmentStatus::kStartedFull;
    case EnrichmentMode::kPlaces: return EnrichmentStatus::kStartedPlaces;
    case EnrichmentMode::kPeople: return EnrichmentStatus::kStartedPeople;
    case EnrichmentMode::kScenes: return EnrichmentStatus::kStartedScenes;
  }
  // An unlisted mode opens like a full run, so the caller still gets a status that has a code.
  return EnrichmentStatus::kStartedFull;
}

}  // namespace sorvi::enrich
