#pragma once
// On-device AI: model preparation, face indexing, scene labels and the prefetch. The
// asynchronous ones do their work on the blocking pool (core/ai gives their errors).

#include <cstdint>
#include <optional>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/task_context.h"
#include "records/ai_records.h"
#include "records/media_item.h"
#include "records/people_records.h"

namespace sorvi::commands {

// Makes the face model files present.
Status face_ensure_models(TaskContext& task, const AppState& state);

// Detects and stores the item's faces.
Result<FaceIndexResult> face_index_media(TaskContext& task, const AppState& state,
                                         std::int64_t media_id, std::optional<double> frame_secs,
                                         std::optional<bool> merge_with_existing);

// Labels up to `limit` items; the number tagged.
Result<std::uint64_t> run_ai_heuristic_batch(TaskContext& task, const AppState& state,
                                             std::int64_t limit);

// Labels one item; the updated item.
Result<MediaItem> run_ai_heuristic_one(TaskContext& task, const AppState& state,
                                       std::int64_t media_id);

// Starts the AI prefetch unless one is running. Never fails.
Status start_ai_prefetch_cmd(AppHandle app, const AppState& state);

// The prefetch's status. Never fails.
Result<AiPrefetchStatus> ai_prefetch_status_cmd(const AppState& state);

// Whether each face model file is usable. Never fails.
Result<FaceModelsStatus> face_models_status(const AppState& state);

}  // namespace sorvi::commands
