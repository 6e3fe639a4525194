/*
 * Hands the AI commands over to the functions of core/ai and passes their answers back. Work that
 * takes long goes through the task's blocking runner, with the settings, paths and catalogue
 * handle it needs captured by value, so the job holds no reference to the application state. The
 * prefetch start and the two status queries are called directly on the caller's thread.
 */
#include "commands/ai_commands.h"

#include "commands/catalog_access.h"
#include "core/ai/ai_prefetch.h"
#include "core/ai/face_indexing.h"
#include "core/ai/face_models.h"
#include "core/ai/scene_label_tasks.h"
#include "core/db/media_store.h"

namespace sorvi::commands {

Status face_ensure_models(TaskContext& task, const AppState& state) {
  // Two results are nested: the outer one fails when the job itself could not be completed, the
  // inner one carries the work's own outcome. Both must be passed on, or a failed preparation
  // would look like success.
  Result<Status> prepared = task.run_blocking(
      [data_dir = state.data_dir, settings = state.ai_settings] {
        return ai::face_ensure_models_blocking(data_dir, settings);
      });
  if (!prepared) return fail(std::move(prepared.error()));
  return std::move(*prepared);
}

Result<FaceIndexResult> face_index_media(TaskContext& task, const AppState& state,
                                         std::int64_t media_id, std::optional<double> frame_secs,
                                         std::optional<bool> merge_with_existing) {
  // The row is read in a short hold of the catalogue lock that ends before the blocking job
  // starts, so indexing does not run inside this hold.
  Result<std::optional<MediaItem>> item = with_catalog(
      state, [&](db::CatalogDb& catalog) { return db::get_media_item_by_id(catalog, media_id); });
  if (!item) return fail(std::move(item.error()));
  // The read succeeded but found no row; this is told apart from a failed read above.
  if (!*item) return fail("Media not found");
  // The item is moved into the job as a snapshot taken before it started. The lambda is mutable
  // because a captured value is const otherwise, and the move into the indexing call would then
  // not be possible.
  auto indexed = task.run_blocking([data_dir = state.data_dir, settings = state.ai_settings,
                                    thumbs = state.thumbs_dir, db = state.db,
                                    snapshot = std::move(**item), media_id, frame_secs,
                                    merge_with_existing]() mutable {
    return ai::face_index_media_blocking(data_dir, settings, thumbs, db, std::move(snapshot),
                                         media_id, frame_secs, merge_with_existing);
  });
  if (!indexed) return fail(std::move(indexed.error()));
  return std::move(*indexed);
}

Result<std::uint64_t> run_ai_heuristic_batch(TaskContext& task, const AppState& state,
                                             std::int64_t limit) {
  auto tagged = task.run_blocking(
      [limit, db = state.db, data_dir = state.data_dir, settings = state.ai_settings] {
        return ai::run_ai_heuristic_batch_blocking(limit, db, data_dir, settings);
      });
  if (!tagged) return fail(std::move(tagged.error()));
  return std::move(*tagged);
}

Result<MediaItem> run_ai_heuristic_one(TaskContext& task, const AppState& state,
                                       std::int64_t media_id) {
  auto labelled = task.run_blocking(
      [media_id, db = state.db, data_dir = state.data_dir, settings = state.ai_settings] {
        return ai::run_ai_heuristic_one_blocking(media_id, db, data_dir, settings);
      });
  if (!labelled) return fail(std::move(labelled.error()));
  return std::move(*labelled);
}

Status start_ai_prefetch_cmd(AppHandle app, const AppState& state) {
  // Nothing is awaited and no outcome is looked at, so the success returned says only that the
  // request was handed over.
  ai::start_ai_prefetch(app.events, state.data_dir, state.ai_settings);
  return {};
}

Result<AiPrefetchStatus> ai_prefetch_status_cmd(const AppState& state) {
  return ai::ai_prefetch_status(state.data_dir);
}

Result<FaceModelsStatus> face_models_status(const AppState& state) {
  return ai::face_models_status(state.data_dir);
}

}  // namespace sorvi::commands
