#pragma once
// The file work of the operations: placing the entries of a sort plan, archiving files
// and walking a manifest backwards. Each works through its list in order, carries out
// its file steps in journaled batches (step_runner.h), and never replaces or truncates
// a file it did not write:
//
// - a target that is its own source (the same file, by device and inode) needs no
//   work and is left out in every mode;
// - the overwrite mode first moves the file standing at a target into the aside
//   folder and records that move ("aside"), so undo brings it back;
// - the rename mode takes the first free "_N" name, and fails when none is left;
// - only regular files are placed or archived: folders and links are refused (plans)
//   or passed over (archives);
// - an XMP sidecar is written only where no file stands yet: photo.xmp, else
//   photo.jpg.xmp.
//
// The first failure ends a run; what was done before it stays done and is returned
// with the failure, so that its manifest can still be stored and undone. Failures read
// "<step>: <cause>" ("copy A -> B: No space left on device (os error 28)"), the
// whole chain kept beneath.
//
// Free functions over the given FileSystem and journal; they take no lock.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_system.h"
#include "core/organise/operation_journal.h"
#include "core/organise/plan_records.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

struct RunOutcome {
  std::vector<AppliedOp> done;             // in the order carried out
  std::optional<AppError> failure;         // what stopped the run early, if anything
  std::vector<FileStep> temporaries_left;  // steps whose temporary files are still on disk
};

struct RunSettings {
  std::string run_id;         // names the run's temporary files
  OperationJournal* journal;  // non-owning; every step is written to it
};

// The keywords of the XMP sidecar written beside each file a plan places, by the
// entry's source path (a source not listed gets an empty keyword list).
using SidecarKeywords = std::map<std::string, std::vector<std::string>>;

// Places each entry: "move" moves the file, any other action copies it. With
// `sidecars`, once every entry is placed, an XMP sidecar holding the source's keywords
// is written beside each placed file, recorded as {placed file, sidecar, "sidecar"}: it
// takes the file's name with the extension replaced by "xmp", or, where something
// stands there already (another file's sidecar of the same stem, say), the whole name
// followed by ".xmp"; a file with neither free gets none. Failures:
// "mkdir {}" (the target's folder), "move {} -> {}" or "copy {} -> {}" (the entry's
// source text and the target), each followed by ": " and the cause.
RunOutcome apply_plan_entries(FileSystem& fs, const std::vector<SortPlanEntry>& entries,
                              CollisionMode mode, const Path& aside_folder, const RunSettings& run,
                              const SidecarKeywords* sidecars = nullptr);

// Moves each existing regular file of `paths` into `folder` (created first) under its
// own name or the first free "_N" one, recorded as {path as given, new path,
// "archive"}. Paths that are not regular files are passed over. Failures: the file
// system's error (also for a path that cannot be looked at), "file name" for a name
// that is not valid UTF-8, or "copy {} -> {}: {cause}" where a move across file
// systems could not copy.
RunOutcome archive_files(FileSystem& fs, const std::vector<std::string>& paths, const Path& folder,
                         const RunSettings& run);

// One entry of a manifest that undo could not reverse.
struct UndoProblem {
  AppliedOp operation;
  std::string reason;
  bool retryable = false;  // a later undo may still succeed (something is in the way)
};

struct UndoOutcome {
  std::vector<UndoProblem> problems;
  // A failure of the journal or of a flush: what happened cannot be trusted to be on
  // disk, and the undo must be tried again.
  std::optional<AppError> broken;
  std::vector<FileStep> temporaries_left;
};

// Walks the manifest from its last entry to its first, passing over the entries in
// `reversed` (an earlier attempt reversed them) and adding those it reverses: a "move",
// "archive" or "aside" goes back to its fromPath only where nothing else stands (a file
// identical to the original counts as the original: the extra copy is removed); a
// "copy" is removed only while it still holds the same bytes as its original; a
// "sidecar" only while it holds nothing but the keywords written to it. Any other
// action is passed over. Entries that share a path with one that could not be
// reversed are left alone too. Every entry is attempted; what could not be done is
// returned. Each decision is journaled before anything that depends on it, so an
// attempt cut short is continued, never decided again on a changed disk.
UndoOutcome undo_manifest_entries(FileSystem& fs, const std::vector<AppliedOp>& entries,
                                  std::set<std::size_t>& reversed, const RunSettings& run);

// The failure as the user reads it: the outermost message followed by ": " and the
// root cause, the whole chain kept beneath.
AppError with_reason(AppError failure);

}  // namespace sorvi::organise
