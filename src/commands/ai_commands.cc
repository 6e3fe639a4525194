#include "commands/ai_commands.h"

#include "commands/pending_command.h"
#include "core/ai/ai_prefetch.h"
#include "core/ai/face_models.h"

namespace sorvi::commands {

Status face_ensure_models(TaskContext&, const AppState&) {
  return not_implemented("face_ensure_models");
}

Result<FaceIndexResult> face_index_media(TaskContext&, const AppState&, std::int64_t,
                                         std::optional<double>, std::optional<bool>) {
  return not_implemented("face_index_media");
}

Result<std::uint64_t> run_ai_heuristic_batch(TaskContext&, const AppState&, std::int64_t) {
  return not_implemented("run_ai_heuristic_batch");
}

Result<MediaItem> run_ai_heuristic_one(TaskContext&, const AppState&, std::int64_t) {
  return not_implemented("run_ai_heuristic_one");
}

Status start_ai_prefetch_cmd(AppHandle app, const AppState& state) {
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
