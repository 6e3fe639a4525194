#pragma once
// The operations the user applies to files, end to end: applying a sort plan,
// archiving files and undoing the newest operation. Each one first finishes the
// operations a killed run left behind (their journals become manifests), then does its
// file work under a journal of its own, stores the manifest of what it did, even when
// it stopped part-way, and only then answers.
//
// Every path and plan entry that reaches an operation is checked before any file is
// touched: one holding a NUL character refuses the whole call, plan paths must be
// absolute, a plan entry either moves or copies, nothing is placed inside the data
// folder (where the catalogue lives), and only catalogued files are placed or
// archived.
//
// An operation whose files moved answers from its journal what happened: when its
// catalogue step fails after the files moved (the manifest and the rows that follow
// the files), it still answers what it did, with a warning, and the journal stays, so
// that the next recovery (before the next operation, or at start) finishes the
// catalogue. Its failure is only ever that of a file step, which stopped it.
//
// While an apply or an undo runs, the paths whose rows it takes along itself are
// claimed (base/claimed_paths.h), so that the file watcher leaves them alone.
//
// The functions take no lock; the store's calls take what they need, so that the
// catalogue is never held while files move. One operation at a time per data folder
// is expected (the caller's turn); a second process finds a live run's journal locked
// and leaves it alone.

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_operations.h"
#include "core/organise/file_system.h"
#include "core/organise/operation_store.h"
#include "core/organise/plan_records.h"
#include "core/scan/data_folder.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

struct OperationContext {
  FileSystem& fs;
  OperationStore& store;
  Path journal_folder;  // where runs keep their journals
  Path archive_root;    // where default archive folders are made ("Sorvi_Archive")
  // The application's data folder: no plan places a file inside it.
  scan::DataFolder data_folder;

  // Filled by the operation for its caller:
  // What the user is to hear besides the answer: a part of the work on the catalogue
  // that could not be done now and is done later. One sentence each.
  std::vector<std::string> warnings = {};
  // The file operations the run carried out (apply, archive), also when it stopped
  // part-way.
  std::vector<AppliedOp> done = {};
  // Set by a caller that has just recovered the earlier runs itself, in the same turn
  // at the library (to put back the rows no run claims before the operation sets its
  // own aside): the operation then does not recover them again.
  bool recovered = false;
};

// A failure met before any file moved, as the user reads it: "Nothing was {what}: "
// and the reason. While other work holds the catalogue, the reason is that it is busy
// and the failure carries kBusyNothingMovedCode, which the interface words itself.
inline constexpr std::string_view kBusyNothingMovedCode = "busy_nothing_moved";
AppError refused_before_moving(AppError cause, std::string_view what);

// The folder "<archive_root>/<local time as %Y%m%d_%H%M%S>".
Path default_archive_folder(const Path& archive_root);

// Turns the journal of every dead run into its manifest (unless that was stored
// already), from what its steps are found to have done, then removes the run's
// temporary files and journal (a journal whose temporary files cannot be removed yet
// stays for the next time). Also removes the journals of undos whose manifest is
// undone, and puts back the rows an undo left set aside for files that came back
// (forgetting those of files that are not at their places): a failure there is a
// warning, and the next recovery tries again. Fails with "recover interrupted
// operation {id}" over the store's error, or with a flush's. Does nothing for a
// context marked recovered.
Status recover_interrupted_operations(OperationContext& context);

// The checks every plan passes before any file is touched (see above), in the order of
// its entries; the first refusal: a refused path, "unknown action {action} for {path}:
// a plan entry can only move or copy", or "destination inside Sorvi's data folder:
// {path}".
Status check_plan(const OperationContext& context, const std::vector<SortPlanEntry>& entries);

// Applies the plan (file_operations.h) once check_plan passed it; files standing at targets in the
// overwrite mode go into a new default archive folder. With `sidecars`, an XMP sidecar is written
// beside each placed file where none stands yet. A dry run touches nothing and stores
// nothing, but its plan is checked like any other. Result: the manifest text.
// Failures: check_plan's, "not a catalogued file: {path}" (not checked in a dry run),
// the run's failure (after the manifest of what was done is stored) or the store's.
Result<std::string> apply_sort_plan(OperationContext& context,
                                    const std::vector<SortPlanEntry>& entries, bool dry_run,
                                    CollisionMode mode, const SidecarKeywords* sidecars = nullptr);

// Archives the catalogued paths among `paths` into `archive_parent` (absolute) or a new
// default archive folder; their catalogue rows go with the manifest. Result: the
// manifest text. An archive that moved no file stores nothing and answers "[]"; one
// whose paths are none of them catalogued fails with "not a catalogued file: {first}".
Result<std::string> archive_media(OperationContext& context, const std::vector<std::string>& paths,
                                  const std::optional<std::string>& archive_parent);

// Undoes the newest manifest not undone yet, which must be `manifest_id` when given.
// An undo that was cut short (a killed process, a power cut, or something in the way)
// goes on from where it stopped: what it reversed is never decided again. Once the
// walk is over, the store takes back each file of an "archive", "move" or "aside" that
// is at its place again; until then the paths whose rows the manifest set aside are
// claimed (base/claimed_paths.h). Result: the manifest's id.
// Failures: "No manifest to undo", "Undo the most recent action first.", the manifest
// reader's message, the store's error, or the list of entries that could not be
// undone. The manifest is marked undone unless an entry could still be undone later
// (something stands in the way): then it stays the newest undoable one. Rows of files
// that came back but could not be put back stay set aside (the manifest is partly
// undone) with a warning; the next recovery puts them back.
Result<std::string> undo_newest_operation(OperationContext& context,
                                          const std::optional<std::string>& manifest_id);

}  // namespace sorvi::organise
