#include "commands/library_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::optional<std::string>> pick_folder(AppHandle app) {
  return app.dialogs->pick_folder("Choose folder to index");
}

Status add_library_folder(const AppState& state, std::string) {
  return not_implemented_on_catalog(state, "add_library_folder");
}

Result<std::vector<std::string>> list_library_folders(const AppState& state) {
  return not_implemented_on_catalog(state, "list_library_folders");
}

Result<RemoveFolderResult> remove_library_folder(const AppState& state, std::string,
                                                 std::optional<bool>) {
  return not_implemented_on_catalog(state, "remove_library_folder");
}

Result<std::string> start_scan(AppHandle, const AppState&, std::vector<std::string>, std::string) {
  return not_implemented("start_scan");
}

Result<std::uint64_t> incremental_scan_paths(const AppState& state, std::vector<std::string>) {
  return not_implemented_on_catalog(state, "incremental_scan_paths");
}

Result<std::string> start_library_enrichment(AppHandle, const AppState& state, std::string,
                                             std::optional<EnrichmentMode>) {
  return not_implemented_on_catalog(state, "start_library_enrichment");
}

Result<DiskUsage> disk_usage_for_roots(const AppState& state) {
  return not_implemented_on_catalog(state, "disk_usage_for_roots");
}

}  // namespace sorvi::commands
