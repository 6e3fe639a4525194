#pragma once
// Text, semantic and duplicate search: asynchronous commands whose heavy work runs on
// the blocking pool. The semantic half needs the image-text models, looked for on
// every call. Each only works a value out, so a caller that stops waiting stops it
// (CommandRow::stops_with_caller): it reads nothing more, and answers the stopped read's
// text (db::kStoppedLeaseText; the duplicate analysis its own, kStoppedRunText).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "commands/task_context.h"
#include "records/media_item.h"
#include "records/organise_records.h"

namespace sorvi::commands {

// Semantic hits first, then text hits, each item once; a blank query finds nothing. A
// failing semantic search leaves the text hits alone. A search whose caller left starts
// no image model's run and no later read, and its reads under way stop at their next
// step; it sends no events.
Result<std::vector<MediaItem>> search_media_cmd(TaskContext& task, const AppState& state,
                                                std::string query);

// Media ids ranked against the query, best first: `limit` (24 when absent) clamped to
// 1..500. Without the models: "Semantic search is not ready yet — AI models are still
// downloading in the background."
Result<std::vector<std::int64_t>> vector_search_cmd(TaskContext& task, const AppState& state,
                                                    std::string query,
                                                    std::optional<std::int64_t> limit);

// Exact duplicates, near duplicates and bursts, with "dup-analyze-progress" events.
Result<std::vector<DuplicateGroup>> get_duplicate_groups(TaskContext& task, AppHandle app,
                                                         const AppState& state,
                                                         std::uint32_t near_threshold);

// The same groups as get_duplicate_groups (the same analysis, events and ids), each
// member as its id, bytes and favourite mark only: what the page's figures and its list
// of stacks read, a few bytes a member where a whole item takes about a kilobyte.
Result<WrittenAnswer<std::vector<DuplicateOutline>>> get_duplicate_outline(
    TaskContext& task, AppHandle app, const AppState& state, std::uint32_t near_threshold);

}  // namespace sorvi::commands
