#pragma once
// From an image analysis to the stored fields of a media item: the scene tags, the
// indoor/outdoor text, the aesthetic score, the capture kind and the image embedding.
// The scene-label commands and the enrichment job all apply an analysis this way:
//
//   SceneUpdate update = scene_update_for(item, std::move(analysis), analysed_image);
//   ... take the catalogue (for the commands, under the shared handle's lock) ...
//   store_scene_update(db, update);
//
// Everything but store_scene_update is free of shared state and safe on any thread.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/ai/clip_worker.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_item.h"

namespace sorvi::ai {

// Sets the item's indoor_outdoor to the text, its aesthetic_score to the score (absent
// clears it; the row update then keeps the stored one), and its scene_tags to the
// compact JSON array of {"label", "score"} objects in list order (scores in their
// shortest round-trip form, a non-finite score as null; no labels give "[]"). Nothing
// else changes.
void labels_to_json(MediaItem& item, std::span<const PythonClipLabel> labels,
                    std::string_view indoor_outdoor, std::optional<double> aesthetic);

// "screenshot" when the first screenshot_ui label scores at least 0.18, else
// "document" when the first document_scan label scores at least 0.15, else "reference"
// when the first technical_reference label scores at least 0.15, else none.
std::optional<std::string> capture_kind_from_labels(std::span<const PythonClipLabel> labels);

// An item with an analysis applied, and the embedding to store beside it.
struct SceneUpdate {
  MediaItem item;
  std::optional<std::vector<float>> embedding;
};

// A copy of the item with the analysis applied: the aesthetic score of the analysed
// image (none when it cannot be decoded), then labels_to_json, then the capture kind
// when the labels give one.
SceneUpdate scene_update_for(const MediaItem& item, ClipAnalysis analysis,
                             const std::filesystem::path& analysed_image);

// The same with the analysed image's aesthetic score already at hand (none when it
// could not be decoded): for a caller that rated the image while the worker looked at
// it.
SceneUpdate scene_update_for(const MediaItem& item, ClipAnalysis analysis,
                             std::optional<double> aesthetic);

// Writes the update in one commit: the embedding by id (a failure is passed over: the
// labels are still worth keeping), then the row through upsert_media_item, which keeps a stored
// aesthetic score and capture kind where the copy has none. A row that is gone, or
// whose id now holds another file, is left alone (so a file deleted or moved while it
// was analysed does not come back as a row of its own). Fails with the upsert's error.
Status store_scene_update(db::CatalogDb& db, const SceneUpdate& update);

}  // namespace sorvi::ai
