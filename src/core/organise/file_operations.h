#pragma once
// The file work of the operations: placing the entries of a sort plan, archiving files
// and walking a manifest backwards. Each works one file at a time, in list order,
// journals every step before and after it (operation_journal.h), and never replaces or
// truncates a file it did not write:
//
// - a target that is its own source (the same file, by device and inode) needs no
//   work and is left out in every mode;
// - the overwrite mode first moves the file standing at a target into the aside
//   folder and records that move, so undo brings it back;
// - the rename mode takes the first free "_N" name, and fails when none is left;
// - only regular files are placed or archived: folders and links are refused (plans)
//   or passed over (archives).
//
// The first failure ends a run; what was done before it stays done and is returned
// with the failure, so that its manifest can still be stored and undone.
//
// Free functions over the given FileSystem and journal; they take no lock.

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_system.h"
#include "core/organise/operation_journal.h"
#include "core/organise/plan_records.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

struct RunOutcome {
  std::vector<AppliedOp> done;      // in the order carried out
  std::optional<AppError> failure;  // what stopped the run early, if anything
};

struct RunSettings {
  std::string run_id;         // names the run's temporary files
  OperationJournal* journal;  // non-owning; every step is written to it
};

// Places each entry: "move" moves the file, any other action copies it. Failures:
// "mkdir {}" (the target's folder), "move {} -> {}" or "copy {} -> {}" (the entry's
// source text and the target) over the cause.
RunOutcome apply_plan_entries(FileSystem& fs, const std::vector<SortPlanEntry>& entries,
                              CollisionMode mode, const Path& aside_folder,
                              const RunSettings& run);

// Moves each existing regular file of `paths` into `folder` (created first) under its
// own name or the first free "_N" one, recorded as {path as given, new path,
// "archive"}. Paths that are not regular files are passed over. Failures: the file
// system's error (also for a path that cannot be looked at), "file name" for a name
// that is not valid UTF-8, or move_file's.
RunOutcome archive_files(FileSystem& fs, const std::vector<std::string>& paths,
                         const Path& folder, const RunSettings& run);

// One entry of a manifest that undo could not reverse.
struct UndoProblem {
  AppliedOp operation;
  std::string reason;
  bool retryable = false;  // a later undo may still succeed (something is in the way)
};

// Walks the manifest from its last entry to its first: a "move" or "archive" goes back
// to its fromPath only where nothing else stands (a file identical to the original
// counts as the original: the extra copy is removed); a "copy" is removed only while
// it still holds the same bytes as its original. Any other action is passed over.
// Entries that share a path with one that could not be reversed are left alone too.
// Every entry is attempted; nothing fails; what could not be done is returned.
std::vector<UndoProblem> undo_manifest_entries(FileSystem& fs,
                                               const std::vector<AppliedOp>& entries,
                                               std::string_view run_id);

}  // namespace sorvi::organise
