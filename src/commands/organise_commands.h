#pragma once
// Sort plans, file operations, archive and undo (the work is in core/organise).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/task_context.h"
#include "records/organise_records.h"
#include "records/plan_entry.h"
#include "records/request_records.h"

namespace sorvi::commands {

// The built-in path templates. Never fails.
Result<std::vector<SortTemplate>> get_sort_templates();

// The plan for a page of filtered media.
Result<std::vector<SortPlanEntry>> build_sort_plan_cmd(const AppState& state, BuildPlanRequest req);

// The file operations (apply, archive, undo) are asynchronous commands: their work runs
// on the runtime's blocking pool and takes the catalogue a short step at a time, so
// that every other command keeps being answered while files move. Each waits for its
// turn at the library (operation_access.h). What one could not finish on the catalogue
// now (finished by the next operation's recovery, or at start) reaches the user as a
// "file-operation-warning" event (operation_events.h) beside its answer.

// Carries out the plan; the JSON text of the operations done. With xmpSidecars true, an
// XMP sidecar holding each source's user tags is written beside each placed file where
// no file stands yet, recorded as a "sidecar" operation. The rows of files the plan
// takes out of the library (moved outside every library folder, or moved aside in the
// overwrite mode) are set aside with the manifest, for its undo to put back.
Result<std::string> apply_sort_plan_cmd(TaskContext& task, AppHandle app, const AppState& state,
                                        ApplyPlanRequest req, std::optional<bool> xmp_sidecars);

// Moves the files into an archive folder; the JSON text of the operations done.
Result<std::string> archive_media_paths(TaskContext& task, AppHandle app, const AppState& state,
                                        std::vector<std::string> paths,
                                        std::optional<std::string> archive_parent);

// Undoes the newest operation; its manifest id.
Result<std::string> undo_last_manifest(TaskContext& task, AppHandle app, const AppState& state);

// The same, checked against the given id.
Result<std::string> undo_manifest(TaskContext& task, AppHandle app, const AppState& state,
                                  std::optional<std::string> manifest_id);

// The newest operations (absent limit: 12). When no operation has the library, what
// killed runs and undos left unfinished is finished first.
Result<std::vector<OperationManifestSummary>> list_operation_manifests(
    AppHandle app, const AppState& state, std::optional<std::uint32_t> limit);

// What start-up runs on a thread of its own: finishes what killed runs and undos left
// on the catalogue, once the library's turn is had; the warnings go out as events.
void finish_interrupted_operations(const AppHandle& app, const AppState& state);

}  // namespace sorvi::commands
