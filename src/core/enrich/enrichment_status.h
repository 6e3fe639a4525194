#pragma once
// The status messages of an enrichment run, sent in "enrichment-progress" events. Each
// has a stable code, by which the interface words it in the chosen language, and an
// English text, which the event carries as its currentPath for callers that read the
// text. Per-item events carry the item's path and no code.
//
//   code                 text
//   library_empty        "Library is empty - nothing to enrich."
//   loading_face_models  "Queued {total} item(s) - loading face models..."
//   face_models_ready    "Face models ready."
//   started_full         "Processing your library (faces, tags, places per item)..."
//   started_places       "Adding city and country names from GPS..."
//   started_people       "Finding faces in each photo..."
//   started_scenes       "Describing scenes and moments..."
//   places_offline       "Online place look-up is off in Settings - only place names
//                        already known are used."
//   loading_scene_model  "Loading scene-tag AI (first run can take a minute)..."
//   matching_faces       "Matching unnamed faces to known people..."

#include <cstdint>
#include <string>
#include <string_view>

#include "records/request_records.h"

namespace sorvi::enrich {

enum class EnrichmentStatus {
  kLibraryEmpty,
  kLoadingFaceModels,
  kFaceModelsReady,
  kStartedFull,
  kStartedPlaces,
  kStartedPeople,
  kStartedScenes,
  kPlacesOffline,
  kLoadingSceneModel,
  kMatchingFaces,
};

std::string_view status_code(EnrichmentStatus status);

// The English text; `total`, the items of the run, fills the count of
// loading_face_models.
std::string status_text(EnrichmentStatus status, std::uint64_t total);

// The opening message of a run in the mode.
EnrichmentStatus started_status(EnrichmentMode mode);

}  // namespace sorvi::enrich
