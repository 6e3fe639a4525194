#include "commands/ai_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

CommandTask<void> face_ensure_models(AppState) {
  co_return not_implemented("face_ensure_models");
}

CommandTask<FaceIndexResult> face_index_media(AppState, std::int64_t, std::optional<double>,
                                              std::optional<bool>) {
  co_return not_implemented("face_index_media");
}

CommandTask<std::uint64_t> run_ai_heuristic_batch(AppState, std::int64_t) {
  co_return not_implemented("run_ai_heuristic_batch");
}

CommandTask<MediaItem> run_ai_heuristic_one(AppState, std::int64_t) {
  co_return not_implemented("run_ai_heuristic_one");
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
