#pragma once
// Library folders, scans and enrichment.
//
// A library scan and an enrichment never run at once: each start reads the other job's
// flag, then claims its own by exchange; a refusal leaves both flags as they were.
// A path argument holding a NUL character is refused before anything else
// (path_argument.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/library_records.h"
#include "records/request_records.h"

namespace sorvi::commands {

// The folder chosen in the folder picker titled "Choose folder to index"; none when
// the user cancelled. Never fails.
Result<std::optional<std::string>> pick_folder(AppHandle app);

// Adds the path, exactly as given, as a library root unless it is one already, and
// asks the file watcher, if one runs, to watch the roots again. Refuses a path that
// reaches a listed folder's files under other paths (scan/root_overlap.h): "{path} is
// the library folder {listed} under another name", "{path} lies inside the library
// folder {listed}, reached by another name" or "{path} holds the library folder
// {listed}, reached by another name", both texts quoted.
Status add_library_folder(const AppState& state, std::string path);

// The library roots' paths, in the order they were added.
Result<std::vector<std::string>> list_library_folders(const AppState& state);

// With purge_index true, first removes the catalogue entries of the media under the
// folder (matched component by component), with their tags, faces and face preview
// files, and refuses a blank or root-only folder; then removes the root whose path is
// exactly `path`. A failed purge leaves the root listed.
Result<RemoveFolderResult> remove_library_folder(const AppState& state, std::string path,
                                                 std::optional<bool> purge_index);

// The codes of the job refusals below, sent beside their texts (AppError::code): a
// scan runs, an enrichment runs, the settings turn off what the people or the scenes
// mode needs.
inline constexpr std::string_view kScanRunningCode = "scan_running";
inline constexpr std::string_view kEnrichmentRunningCode = "enrichment_running";
inline constexpr std::string_view kPeopleOffCode = "people_off";
inline constexpr std::string_view kScenesOffCode = "scenes_off";

// Starts the scan thread over the paths; the session id. Refuses with "Library
// enrichment is running. Wait for it to finish." (enrichment_running) or "Scan already
// running" (scan_running).
Result<std::string> start_scan(AppHandle app, const AppState& state, std::vector<std::string> paths,
                               std::string session_id);

// Indexes the given files one by one under the catalogue lock; the number indexed
// without error (a file whose row is current counts). Each file is keyed by the path
// the scan gives it (scan::library_spelling), however it is named here. Paths under a
// paused library folder (separator-aware), files that are not media by their
// extension, folders, symbolic links, missing files, files in the data folder and files
// that fail are passed over. A path given twice is indexed, and counted, twice.
Result<std::uint64_t> incremental_scan_paths(const AppState& state, std::vector<std::string> paths);

// Starts the enrichment thread (absent mode: full; core/enrich/enrichment_job.h) and
// returns the session id at once; the thread owns the enrichment claim from then on.
// Refuses with "A scan is in progress. Finish it before enriching." (scan_running),
// "Library enrichment already running" (enrichment_running), and for the people and
// scenes modes when the settings turn off local photo scanning or what the mode needs,
// face grouping (people_off) or scene labels (scenes_off).
Result<std::string> start_library_enrichment(AppHandle app, const AppState& state,
                                             std::string session_id,
                                             std::optional<EnrichmentMode> mode);

// Used and total space of the volumes that hold the library roots, each volume once;
// a root's volume is the longest mount point above the folder it resolves to. Zeros
// without roots.
Result<DiskUsage> disk_usage_for_roots(const AppState& state);

}  // namespace sorvi::commands
