#include <fmt/format.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "core/analysis/aesthetic_score.h"
#include "core/db/clip_embeddings.h"
#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"

namespace sorvi::enrich {
namespace {

constexpr std::string_view kLoadingSceneAi =
    "Loading scene-tag AI (first run can take a minute)...";

// No analysis stored yet: no tags, blank ones, or the text null.
bool needs_scene_analysis(const MediaItem& item) {
  return !item.scene_tags || is_blank(*item.scene_tags) || trim(*item.scene_tags) == "null";
}

// What the image-text worker looks at: a photo itself, a video's thumbnail when it has
// one on disk; none for anything else.
std::optional<std::filesystem::path> analysed_image(const MediaItem& item) {
  if (item.media_type == "photo") return std::filesystem::path(item.file_path);
  if (item.media_type != "video" || !item.thumbnail_path) return std::nullopt;
  const std::string_view thumbnail = trim(*item.thumbnail_path);
  if (thumbnail.empty()) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::exists(thumbnail, error)) return std::nullopt;
  return std::filesystem::path(thumbnail);
}

}  // namespace

SceneStep::SceneStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                     EnrichmentProgress& progress)
    : ai_(ai), db_(db), data_dir_(std::move(data_dir)), progress_(progress) {}

void SceneStep::run(MediaItem& item, std::uint64_t done, std::uint64_t total) {
  if (!needs_scene_analysis(item)) return;
  const std::optional<std::filesystem::path> image = analysed_image(item);
  if (!image) return;
  ClipWorker* worker = worker_.get([&] {
    progress_.message(done, total, kLoadingSceneAi);
    return ai_.run_clip_worker(data_dir_);
  });
  if (!worker) return;
  Result<PythonClipItem> analysis = ai_.clip_worker_analyze(*worker, *image);
  if (!analysis) {
    fmt::print(stderr, "[enrich] clip media_id={} err: {}\n", item.id,
               analysis.error().full_text());
    worker_.drop_if_exited(analysis.error());
    return;
  }
  if (analysis->error) {
    fmt::print(stderr, "[enrich] clip path={} err: {}\n", display_path(*image), *analysis->error);
    return;
  }
  // A picture that cannot be rated (a thumbnail gone meanwhile) gets no score.
  const std::optional<double> aesthetic = [&]() -> std::optional<double> {
    Result<double> score = analysis::estimate_aesthetic_score(*image);
    return score ? std::optional<double>(*score) : std::nullopt;
  }();
  ai_.labels_to_json(item, analysis->smart_labels, analysis->indoor_outdoor, aesthetic);
  if (std::optional<std::string> kind = ai_.capture_kind_from_labels(analysis->smart_labels))
    item.capture_kind = std::move(*kind);
  if (analysis->image_embedding) {
    const std::vector<float> embedding(analysis->image_embedding->begin(),
                                       analysis->image_embedding->end());
    // A search without this one vector is the only loss; the labels still count.
    (void)db::set_clip_embedding(db_, item.id, embedding);
  }
  if (Result<std::int64_t> written = db::upsert_media_item(db_, item); !written) {
    fmt::print(stderr, "[enrich] clip upsert media_id={} err: {}\n", item.id,
               written.error().full_text());
    return;
  }
  Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id);
  if (!row || !*row) return;
  item.scene_tags = (*row)->scene_tags;
  item.indoor_outdoor = (*row)->indoor_outdoor;
  item.aesthetic_score = (*row)->aesthetic_score;
  ++ran_;
}

}  // namespace sorvi::enrich
