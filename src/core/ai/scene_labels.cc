/*
 * Turns the worker's labels into the stored fields of a media item and writes them to the
 * catalogue. scene_update_for works on a copy of the item, filling it through labels_to_json and
 * capture_kind_from_labels, and carries the embedding beside it. store_scene_update is the only
 * step that touches the database, so callers can do the rest without holding a lock.
 */
#include "core/ai/scene_labels.h"

#include "base/json_writer.h"
#include "core/analysis/aesthetic_score.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/media_store.h"

namespace sorvi::ai {

namespace {

// The first label with the slug passes when it reaches the threshold (never when its
// score is not a number).
bool first_label_reaches(std::span<const PythonClipLabel> labels, std::string_view slug,
                         double threshold) {
  // A later label with the same slug is not considered: scores 0.10 and then 0.30 against 0.18
  // give false.
  for (const PythonClipLabel& label : labels) {
    if (label.label == slug) return label.score >= threshold;
  }
  return false;
}

}  // namespace

void labels_to_json(MediaItem& item, std::span<const PythonClipLabel> labels,
                    std::string_view indoor_outdoor, std::optional<double> aesthetic) {
  item.indoor_outdoor = std::string(indoor_outdoor);
  item.aesthetic_score = aesthetic;
  // One label "beach" at 0.5 gives [{"label":"beach","score":0.5}]. The array must be closed
  // before the text is moved into the item.
  std::string tags;
  JsonWriter writer(tags);
  writer.begin_array();
  for (const PythonClipLabel& label : labels) {
    writer.begin_object();
    writer.key("label");
    writer.string(label.label);
    writer.key("score");
    writer.real(label.score);
    writer.end_object();
  }
  writer.end_array();
  item.scene_tags = std::move(tags);
}

std::optional<std::string> capture_kind_from_labels(std::span<const PythonClipLabel> labels) {
  // The order of the tests decides, not the higher score: screenshot_ui at 0.20 wins over
  // document_scan at 0.60. With screenshot_ui at 0.17 and document_scan at 0.16 the result is
  // "document".
  if (first_label_reaches(labels, "screenshot_ui", 0.18)) return "screenshot";
  if (first_label_reaches(labels, "document_scan", 0.15)) return "document";
  if (first_label_reaches(labels, "technical_reference", 0.15)) return "reference";
  return std::nullopt;
}

SceneUpdate scene_update_for(const MediaItem& item, ClipAnalysis analysis,
                             const std::filesystem::path& analysed_image) {
  // An image that cannot be rated does not stop the update; the score is just left empty.
  Result<double> aesthetic = analysis::estimate_aesthetic_score(analysed_image);
  return scene_update_for(item, std::move(analysis),
                          aesthetic ? std::optional<double>(*aesthetic) : std::nullopt);
}

SceneUpdate scene_update_for(const MediaItem& item, ClipAnalysis analysis,
                             std::optional<double> aesthetic) {
  // Moves only the embedding out of the analysis, so its labels can still be read below.
  SceneUpdate update{.item = item, .embedding = std::move(analysis.image_embedding)};
  labels_to_json(update.item, analysis.labels, analysis.indoor_outdoor, aesthetic);
  // Without a matching label the copy keeps the capture kind it came with.
  if (std::optional<std::string> kind = capture_kind_from_labels(analysis.labels)) {
    update.item.capture_kind = std::move(*kind);
  }
  return update;
}

Status store_scene_update(db::CatalogDb& db, const SceneUpdate& update) {
  std::optional<std::string> embedding;
  if (update.embedding) embedding = db::encode_embedding(*update.embedding);
  // A row gone or moved meanwhile keeps nothing; the labels are kept even when the
  // embedding cannot be written.
  Result<bool> written = db::rewrite_media_item(db, update.item, embedding);
  // Only an error counts as failure; the boolean inside a successful result is not passed on to
  // the caller.
  if (!written) return fail(std::move(written.error()));
  return {};
}

}  // namespace sorvi::ai
