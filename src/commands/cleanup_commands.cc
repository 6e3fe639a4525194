#include "commands/cleanup_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<CleanupRecipe>> list_cleanup_recipes(const AppState& state) {
  return not_implemented_on_catalog(state, "list_cleanup_recipes");
}

Result<CleanupHubStats> get_cleanup_hub_stats_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "get_cleanup_hub_stats_cmd");
}

Result<std::vector<RecipeRun>> list_recipe_runs_cmd(const AppState& state,
                                                    std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "list_recipe_runs_cmd");
}

Status record_recipe_run_cmd(const AppState& state, std::string, bool, std::optional<std::string>,
                             std::int64_t) {
  return not_implemented_on_catalog(state, "record_recipe_run_cmd");
}

Result<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>> cleanup_progress_get(
    const AppState& state, std::string) {
  return not_implemented_on_catalog(state, "cleanup_progress_get");
}

Status cleanup_progress_increment(const AppState& state, std::string, std::int64_t, std::int64_t) {
  return not_implemented_on_catalog(state, "cleanup_progress_increment");
}

Result<std::vector<ExportPreset>> list_export_presets_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "list_export_presets_cmd");
}

Result<std::int64_t> save_export_preset_cmd(const AppState& state, std::string, std::string,
                                            std::string) {
  return not_implemented_on_catalog(state, "save_export_preset_cmd");
}

Status delete_export_preset_cmd(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "delete_export_preset_cmd");
}

}  // namespace sorvi::commands
