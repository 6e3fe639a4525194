#include "commands/ai_commands.h"

#include "commands/pending_command.h"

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

Status start_ai_prefetch_cmd(AppHandle, const AppState&) {
  return not_implemented("start_ai_prefetch_cmd");
}

Result<AiPrefetchStatus> ai_prefetch_status_cmd(const AppState&) {
  return not_implemented("ai_prefetch_status_cmd");
}

Result<FaceModelsStatus> face_models_status(const AppState&) {
  return not_implemented("face_models_status");
}

}  // namespace sorvi::commands
