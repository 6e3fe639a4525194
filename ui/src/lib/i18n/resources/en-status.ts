import type { ResourceTree } from "../translate";

// English texts of the statuses and refusals the core names by a code (its jobs'
// progress messages, refused job starts), keyed by that code.

export const enStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Library is empty - nothing to enrich.",
    loading_face_models_one: "Queued {{count}} item - loading face models…",
    loading_face_models_other: "Queued {{count}} items - loading face models…",
    face_models_ready: "Face models ready.",
    started_full: "Processing your library (faces, tags, places per item)…",
    started_places: "Adding city and country names from GPS…",
    started_people: "Finding faces in each photo…",
    started_scenes: "Describing scenes and moments…",
    places_offline: "Online place look-up is off in Settings - only place names already known are used.",
    loading_scene_model: "Loading scene-tag AI (first run can take a minute)…",
    matching_faces: "Matching unnamed faces to known people…",
    scan_running: "A scan is already running. Wait for it to finish.",
    enrichment_running: "Library enrichment is running. Wait for it to finish.",
    people_off: "Turn on local photo scanning and face grouping in Settings to find people.",
    scenes_off: "Turn on local photo scanning and scene labels in Settings.",
    catalogue_busy: "The catalogue is busy with other work. Try again in a moment.",
    busy_nothing_moved: "Nothing was moved: the catalogue is busy with other work. Try again in a moment.",
  },
};
