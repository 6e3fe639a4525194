#include <fmt/format.h>

#include <cstdio>

#include "base/text.h"
#include "core/ai/scene_label_tasks.h"
#include "core/ai/scene_labels.h"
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

}  // namespace

SceneStep::SceneStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                     EnrichmentProgress& progress)
    : ai_(ai), db_(db), data_dir_(std::move(data_dir)), progress_(progress) {}

void SceneStep::run(MediaItem& item, std::uint64_t done, std::uint64_t total) {
  if (!needs_scene_analysis(item)) return;
  const std::optional<std::filesystem::path> image = ai::scene_analysis_input(item);
  if (!image) return;
  ClipWorker* worker = worker_.get([&] {
    progress_.message(done, total, kLoadingSceneAi);
    return ai_.run_clip_worker(data_dir_);
  });
  if (!worker) return;
  Result<ai::ClipImageResult> result = ai_.clip_worker_analyze(*worker, *image);
  if (!result) {
    fmt::print(stderr, "[enrich] clip media_id={} err: {}\n", item.id, result.error().full_text());
    worker_.drop_if_exited(result.error());
    return;
  }
  if (result->failed()) {
    fmt::print(stderr, "[enrich] clip path={} err: {}\n", display_path(*image), *result->error);
    return;
  }
  std::optional<ai::ClipAnalysis> analysis = ai::analysis_of(std::move(*result));
  if (!analysis) return;  // an answer without labels, passed over as the batch does
  const ai::SceneUpdate update = ai::scene_update_for(item, std::move(*analysis), *image);
  if (Status stored = ai::store_scene_update(db_, update); !stored) {
    fmt::print(stderr, "[enrich] clip upsert media_id={} err: {}\n", item.id,
               stored.error().full_text());
    return;
  }
  item.capture_kind = update.item.capture_kind;
  // The stored row keeps an earlier aesthetic score where this analysis had none.
  Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id);
  if (!row || !*row) return;
  item.scene_tags = (*row)->scene_tags;
  item.indoor_outdoor = (*row)->indoor_outdoor;
  item.aesthetic_score = (*row)->aesthetic_score;
  ++ran_;
}

}  // namespace sorvi::enrich
