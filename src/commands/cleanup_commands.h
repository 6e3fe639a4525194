#pragma once
// Clean-up hub, recipes, progress and export presets.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/app_error.h"
#include "base/json_codec.h"
#include "commands/app_state.h"
#include "records/organise_records.h"

namespace sorvi::commands {

// One card of the clean-up hub. Its fields are declared, and so written, in alphabetical
// order of their keys.
struct CleanupRecipe {
  std::string description;
  std::string id;
  std::int64_t metric = 0;
  std::string title;
};

// The clean-up cards, in the order duplicates, blurry, large_video, name_people, each
// only when its count is at least 1 (metric = the count), else the one card "all_good"
// with metric 0. Fails only when the library statistics cannot be read; a blurry or
// large-video total that cannot be read counts as 0.
Result<std::vector<CleanupRecipe>> list_cleanup_recipes(const AppState& state);

// Blurry-photo and large-video counts and bytes, protected items left out (see
// cleanup_totals.h for the thresholds); fails when either cannot be read.
Result<CleanupHubStats> get_cleanup_hub_stats_cmd(const AppState& state);

// The latest recipe runs (absent limit: 50).
Result<std::vector<RecipeRun>> list_recipe_runs_cmd(const AppState& state,
                                                    std::optional<std::int64_t> limit);

// Records one recipe run.
Status record_recipe_run_cmd(const AppState& state, std::string recipe_id, bool ok,
                             std::optional<std::string> detail, std::int64_t affected_count);

// The category's (reviewed, archived, last time).
Result<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>> cleanup_progress_get(
    const AppState& state, std::string category);

// Adds to the category's counts.
Status cleanup_progress_increment(const AppState& state, std::string category,
                                  std::int64_t reviewed_delta, std::int64_t archived_delta);

// The export presets, latest update first.
Result<std::vector<ExportPreset>> list_export_presets_cmd(const AppState& state);

// Stores a new preset (name and pattern trimmed, the criteria as given), even when the
// name is taken; its id.
Result<std::int64_t> save_export_preset_cmd(const AppState& state, std::string name,
                                            std::string pattern, std::string criteria_json);

// Deletes a preset.
Status delete_export_preset_cmd(const AppState& state, std::int64_t id);

}  // namespace sorvi::commands

namespace sorvi {

template <>
struct JsonRecord<commands::CleanupRecipe> {
  static constexpr std::string_view kName = "CleanupRecipe";
  static constexpr auto kFields = std::make_tuple(
      field("description", &commands::CleanupRecipe::description),
      field("id", &commands::CleanupRecipe::id), field("metric", &commands::CleanupRecipe::metric),
      field("title", &commands::CleanupRecipe::title));
};

}  // namespace sorvi
