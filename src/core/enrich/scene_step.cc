/*
 * Gives items their scene analysis by way of a worker, one item at a time through ask, read_answer
 * and store, with ask_ahead sending the next photo early. The request object ties these calls
 * together by item id: it holds the picture, the worker's answer and an aesthetic score prepared
 * alongside. Storing joins answer and score into one update of the row, then brings the job's copy
 * of the item in line with it.
 */
#include <fmt/format.h>

#include <cstdio>

#include "base/text.h"
#include "core/ai/scene_label_tasks.h"
#include "core/ai/scene_labels.h"
#include "core/analysis/aesthetic_score.h"
#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"

namespace sorvi::enrich {
namespace {

// No analysis stored yet: no tags, blank ones, or the text null.
bool needs_scene_analysis(const MediaItem& item) {
  // The order matters: the first test keeps the later ones from reading an absent value. Tags of
  // "null" with spaces around them count as missing too, while an empty list "[]" counts as done.
  return !item.scene_tags || is_blank(*item.scene_tags) || trim(*item.scene_tags) == "null";
}

}  // namespace

SceneStep::SceneStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                     EnrichmentProgress& progress, PrefetchThread& prefetch)
    : ai_(ai),
      db_(db),
      data_dir_(std::move(data_dir)),
      progress_(progress),
      requests_("clip", "scene tags", prefetch) {}

void SceneStep::ask(const MediaItem& item, std::uint64_t done, std::uint64_t total) {
  // An item already sent by ask_ahead is passed over here, or the worker would get the same
  // picture twice.
  if (!needs_scene_analysis(item) || requests_.sent_for(item.id)) return;
  std::optional<std::filesystem::path> image = ai::scene_analysis_input(item);
  if (!image) return;
  ClipWorker* worker = requests_.slot().get([&] {
    // Sent from within the start callback, so the loading message goes with a worker start and not
    // with every item.
    progress_.message(done, total, EnrichmentStatus::kLoadingSceneModel);
    return ai_.run_clip_worker(data_dir_);
  });
  if (!worker) {
    failures_.failed("the scene-tag worker did not start: " + requests_.slot().start_failure());
    return;
  }
  send(*worker, item.id, std::move(*image));
}

void SceneStep::ask_ahead(const MediaItem& next) {
  ClipWorker* worker = requests_.slot().running();
  // Photos only: a video is analysed through its thumbnail, which the faces step may not have made
  // yet. With no worker running, the item waits for its own ask.
  if (!needs_scene_analysis(next) || next.media_type != "photo" || !worker) return;
  std::optional<std::filesystem::path> image = ai::scene_analysis_input(next);
  if (image) send(*worker, next.id, std::move(*image));
}

void SceneStep::send(ClipWorker& worker, std::int64_t item_id, std::filesystem::path image) {
  requests_.send(
      worker, item_id, std::move(image),
      [this](ClipWorker& w, const std::filesystem::path& p) { return ai_.send_clip_request(w, p); },
      // An answer with labels is stored with the image's score.
      [](const std::filesystem::path& p) { return analysis::estimate_aesthetic_score(p); });
}

void SceneStep::read_answer(const MediaItem& item) {
  requests_.read_answer(item.id, [this](ClipWorker& w, const std::filesystem::path&) {
    return ai_.read_clip_answer(w);
  });
}

void SceneStep::store(MediaItem& item) {
  std::optional<Requests::Request> request = requests_.take_answered(item.id);
  if (!request) return;
  Result<ai::ClipImageResult>& result = *request->answer;
  if (!result) {
    fmt::print(stderr, "[enrich] clip media_id={} err: {}\n", item.id, result.error().full_text());
    failures_.failed(result.error());
    return;
  }
  // The exchange with the worker went well, but the answer itself reports an error for this
  // picture; it counts as a failure just like a failed read.
  if (result->failed()) {
    fmt::print(stderr, "[enrich] clip path={} err: {}\n", display_path(request->picture),
               *result->error);
    failures_.failed(fmt::format("{}: {}", display_path(request->picture), *result->error));
    return;
  }
  std::optional<ai::ClipAnalysis> analysis = ai::analysis_of(std::move(*result));
  if (!analysis) return;  // an answer without labels, passed over as the batch does
  // Waits here if the score is not ready. Taken only once there are labels to store, so failed or
  // empty answers don't wait for it.
  const Result<double> aesthetic = request->prepared.get();
  // A failed score does not hold back the labels: the update then goes out with no score.
  const ai::SceneUpdate update = ai::scene_update_for(
      item, std::move(*analysis), aesthetic ? std::optional<double>(*aesthetic) : std::nullopt);
  if (Status stored = ai::store_scene_update(db_, update); !stored) {
    fmt::print(stderr, "[enrich] clip upsert media_id={} err: {}\n", item.id,
               stored.error().full_text());
    failures_.failed(stored.error());
    return;
  }
  // Taken from the update and not from the row read below, so the copy has it even when that read
  // fails.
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
