#pragma once
// Text, semantic and duplicate search: asynchronous commands.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/task_context.h"
#include "records/media_item.h"
#include "records/organise_records.h"

namespace sorvi::commands {

// Semantic hits first, then text hits.
Result<std::vector<MediaItem>> search_media_cmd(TaskContext& task, const AppState& state,
                                                std::string query);

// Media ids ranked against the query, best first.
Result<std::vector<std::int64_t>> vector_search_cmd(TaskContext& task, const AppState& state,
                                                    std::string query,
                                                    std::optional<std::int64_t> limit);

// Exact duplicates, near duplicates and bursts.
Result<std::vector<DuplicateGroup>> get_duplicate_groups(TaskContext& task, AppHandle app,
                                                         const AppState& state,
                                                         std::uint32_t near_threshold);

}  // namespace sorvi::commands
