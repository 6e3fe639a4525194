#pragma once
// Library folders, scans and enrichment.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/library_records.h"
#include "records/request_records.h"

namespace sorvi::commands {

// The folder chosen in the folder picker titled "Choose folder to index"; none when
// the user cancelled. Never fails.
Result<std::optional<std::string>> pick_folder(AppHandle app);

// Adds the path as a library root unless it is one already.
Status add_library_folder(const AppState& state, std::string path);

// The library roots' paths, in the order they were added.
Result<std::vector<std::string>> list_library_folders(const AppState& state);

// Removes the root; with purge_index, first the catalogue entries of the media under it.
Result<RemoveFolderResult> remove_library_folder(const AppState& state, std::string path,
                                                 std::optional<bool> purge_index);

// Starts the scan thread over the paths; the session id.
Result<std::string> start_scan(AppHandle app, const AppState& state, std::vector<std::string> paths,
                               std::string session_id);

// Indexes the given files; the number indexed without error.
Result<std::uint64_t> incremental_scan_paths(const AppState& state, std::vector<std::string> paths);

// Starts the enrichment thread (absent mode: full); the session id.
Result<std::string> start_library_enrichment(AppHandle app, const AppState& state,
                                             std::string session_id,
                                             std::optional<EnrichmentMode> mode);

// Used and total space of the disks that hold the library roots.
Result<DiskUsage> disk_usage_for_roots(const AppState& state);

}  // namespace sorvi::commands
