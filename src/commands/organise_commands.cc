#include "commands/organise_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<SortTemplate>> get_sort_templates() {
  return not_implemented("get_sort_templates");
}

Result<std::vector<SortPlanEntry>> build_sort_plan_cmd(const AppState& state, BuildPlanRequest) {
  return not_implemented_on_catalog(state, "build_sort_plan_cmd");
}

Result<std::string> apply_sort_plan_cmd(const AppState& state, ApplyPlanRequest) {
  return not_implemented_on_catalog(state, "apply_sort_plan_cmd");
}

Result<std::string> archive_media_paths(const AppState& state, std::vector<std::string>,
                                        std::optional<std::string>) {
  return not_implemented_on_catalog(state, "archive_media_paths");
}

Result<std::string> undo_last_manifest(const AppState& state) {
  return not_implemented_on_catalog(state, "undo_last_manifest");
}

Result<std::string> undo_manifest(const AppState& state, std::optional<std::string>) {
  return not_implemented_on_catalog(state, "undo_manifest");
}

Result<std::vector<OperationManifestSummary>> list_operation_manifests(
    const AppState& state, std::optional<std::uint32_t>) {
  return not_implemented_on_catalog(state, "list_operation_manifests");
}

}  // namespace sorvi::commands
