#include "core/organise/operations.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "base/claimed_paths.h"
#include "base/encoding.h"
#include "base/text.h"
#include "base/time_text.h"
#include "core/db_engine/sqlite.h"
#include "core/organise/file_operations.h"
#include "core/organise/operation_journal.h"
#include "core/organise/step_recovery.h"

namespace sorvi::organise {

namespace {

// What refused_before_moving says was not done.
constexpr std::string_view kNothingApplied = "moved or copied";
constexpr std::string_view kNothingArchived = "archived";
constexpr std::string_view kNothingUndone = "undone";

Status refuse_relative(std::string_view path) {
  if (Status clean = refuse_nul(path); !clean) return clean;
  if (!Path(path).is_absolute()) return fail("not an absolute path: {}", debug_quote(path));
  return {};
}

Json run_head(std::string_view run_id, OperationKind kind) {
  return {{"run", std::string(run_id)},
          {"kind", kind == OperationKind::kArchive ? "archive" : "apply"}};
}

// Stores what a run did and removes its journal; a run that did nothing and failed
// stores nothing, nor does one that did nothing unless `keep_empty`. The journal stays
// when storing fails, so that recovery stores it, and while temporary files it names
// are left.
Result<std::string> finish_run(OperationContext& context, OperationJournal& journal,
                               const std::string& run_id, bool keep_empty, RunOutcome outcome) {
  const bool left = !outcome.temporaries_left.empty();
  context.done = outcome.done;
  if (outcome.done.empty() && (outcome.failure || !keep_empty)) {
    journal.finish(left);
    if (outcome.failure) return fail(std::move(*outcome.failure));
    return write_operation_manifest(outcome.done);
  }
  std::string text = write_operation_manifest(outcome.done);
  const Status kept = context.store.keep(run_id, outcome.done, text);
  // The files moved: what happened is the answer. A catalogue that could not follow
  // now keeps the journal, from which the next recovery finishes it.
  journal.finish(left || !kept);
  if (!kept) {
    context.warnings.push_back(fmt::format(
        "The files are in place, but the catalogue could not be brought up to date yet ({}). "
        "Sorvi finishes it at the next file operation or when it starts.",
        with_reason(kept.error()).plain_text()));
  }
  if (outcome.failure) return fail(std::move(*outcome.failure));
  return text;
}

// The paths whose rows an apply or undo of `operations` takes along itself: both ends
// of every move.
std::vector<std::string> moved_paths(const std::vector<AppliedOp>& operations) {
  std::vector<std::string> paths;
  for (const AppliedOp& op : operations) {
    if (op.action != kMoveAction) continue;
    paths.push_back(op.from_path);
    paths.push_back(op.to_path);
  }
  return paths;
}

// Rows an undo left set aside for files that came back go back now; those of files
// that are not at their places are forgotten.
void finish_partly_undone(OperationContext& context) {
  Result<std::vector<std::pair<std::string, std::string>>> partly = context.store.partly_undone();
  if (!partly) {
    context.warnings.push_back(fmt::format(
        "Catalogue entries an undo left aside could not be looked at ({}); Sorvi tries "
        "again at the next file operation or when it starts.",
        partly.error().plain_text()));
    return;
  }
  for (const auto& [id, text] : *partly) {
    Result<std::vector<AppliedOp>> entries = parse_operation_manifest(text);
    Result<std::vector<std::string>> aside = context.store.paths_set_aside(id);
    // A manifest that cannot be read was never undone; rows that cannot be listed wait.
    if (!entries || !aside) continue;
    const std::unordered_set<std::string_view> set_aside(aside->begin(), aside->end());
    std::vector<AppliedOp> back;
    std::vector<std::string> returned;
    for (const AppliedOp& op : *entries) {
      if (!moves_file_back(op.action) || !set_aside.contains(op.from_path)) {
        continue;
      }
      Result<std::optional<Entry>> there = context.fs.look(op.from_path);
      if (!there || !*there || !(*there)->is_file()) continue;
      back.push_back(op);
      returned.push_back(op.from_path);
    }
    const PathClaim claim(returned);
    const TakenBack taken = context.store.take_back(id, back);
    Status forgotten = context.store.mark_undone(id, returned);
    if (taken.failure || !forgotten) {
      context.warnings.push_back(fmt::format(
          "The catalogue entries of {} files an undo put back could not be restored yet "
          "({}); Sorvi tries again at the next file operation or when it starts.",
          taken.left_aside.size(),
          taken.failure ? taken.failure->plain_text() : forgotten.error().plain_text()));
    }
  }
}

std::string describe_problems(const std::vector<UndoProblem>& problems, std::size_t reversible) {
  std::vector<std::string> lines;
  lines.reserve(problems.size());
  for (const UndoProblem& problem : problems) {
    lines.push_back(fmt::format("{} -> {} ({}): {}", problem.operation.to_path,
                                problem.operation.from_path, problem.operation.action,
                                problem.reason));
  }
  const bool retryable = std::ranges::any_of(problems, &UndoProblem::retryable);
  const std::string list = fmt::format("{}", fmt::join(lines, "; "));
  if (retryable) {
    return fmt::format(
        "Undo could not reverse {} of {} file operations; it can be tried again once they "
        "are free: {}",
        problems.size(), reversible, list);
  }
  return fmt::format("Undo is done, but {} of {} file operations could not be reversed: {}",
                     problems.size(), reversible, list);
}

// What earlier attempts at undoing manifest `id` reversed, from their journals, each
// step they left under way settled first. The journals read are returned, locked, for
// removal once a new attempt's journal carries what they knew; one that still names a
// temporary file it could not remove is not among them: it stays until a later
// attempt or recovery can.
struct EarlierAttempts {
  std::set<std::size_t> reversed;
  std::vector<ClaimedJournal> journals;
};

Result<EarlierAttempts> read_earlier_attempts(OperationContext& context, std::string_view id) {
  Result<std::vector<ClaimedJournal>> claimed =
      context.fs.claim_abandoned_journals(context.journal_folder, kUndoJournalSuffix);
  if (!claimed) return fail(std::move(claimed.error()));
  EarlierAttempts earlier;
  for (ClaimedJournal& journal : *claimed) {
    const std::optional<JournalContents> contents = read_journal(journal.text);
    if (!contents) {
      (void)context.fs.remove_file(journal.path);  // an attempt that died before its first line
      continue;
    }
    if (contents->head.value("undo", "") != id) continue;  // another manifest's: left alone
    earlier.reversed.insert(contents->reversed.begin(), contents->reversed.end());
    Result<SettledSteps> settled = settle_steps(context.fs, contents->steps);
    if (!settled) return fail(std::move(settled.error()));
    for (const FileStep& step : settled->done) {
      // A file moved back beside a copy that could not be removed is not reversed yet.
      if (step.entry && !step.source_left) earlier.reversed.insert(*step.entry);
    }
    if (settled->temporaries_left.empty()) earlier.journals.push_back(std::move(journal));
  }
  return earlier;
}

// The journals of undos whose manifest is marked undone (or gone): the process that
// marked it stopped before removing them, or could not. Their temporary files are
// settled, then they go. The journals of undos still to be finished stay.
Status forget_finished_undos(OperationContext& context) {
  Result<std::vector<ClaimedJournal>> claimed =
      context.fs.claim_abandoned_journals(context.journal_folder, kUndoJournalSuffix);
  if (!claimed) return fail(std::move(claimed.error()));
  for (const ClaimedJournal& journal : *claimed) {
    const std::optional<JournalContents> contents = read_journal(journal.text);
    if (!contents) {
      (void)context.fs.remove_file(journal.path);  // an attempt that died before its first line
      continue;
    }
    const std::string id = contents->head.value("undo", "");
    Result<bool> stored = context.store.has_manifest(id);
    if (!stored) return fail(std::move(stored.error()));
    Result<bool> undone = *stored ? context.store.is_undone(id) : Result<bool>(true);
    if (!undone) return fail(std::move(undone.error()));
    if (!*undone) {
      // An undo whose walk was over but whose mark could not be written: it is written
      // now. Any other undo still to be finished stays for its next attempt.
      if (!contents->walked) continue;
      if (Status marked = context.store.mark_undone(id, *contents->walked); !marked) {
        return fail(std::move(marked.error()));
      }
    }
    Result<SettledSteps> settled = settle_steps(context.fs, contents->steps);
    if (!settled) return fail(std::move(settled.error()));
    if (settled->temporaries_left.empty()) (void)context.fs.remove_file(journal.path);
  }
  return {};
}

}  // namespace

AppError refused_before_moving(AppError cause, std::string_view what) {
  if (cause.code() == db::kCatalogueBusyCode) {
    return std::move(cause)
        .with_context(fmt::format(
            "Nothing was {}: the catalogue is busy with other work; try again in a moment", what))
        .with_code(kBusyNothingMovedCode);
  }
  std::string reason = with_reason(cause).plain_text();
  return std::move(cause).with_context(fmt::format("Nothing was {}: {}", what, reason));
}

Path default_archive_folder(const Path& archive_root) {
  return archive_root / local_time_text("%Y%m%d_%H%M%S");
}

Status recover_interrupted_operations(OperationContext& context) {
  if (context.recovered) return {};
  Result<std::vector<ClaimedJournal>> claimed =
      context.fs.claim_abandoned_journals(context.journal_folder, kJournalSuffix);
  if (!claimed) return fail(std::move(claimed.error()));
  // Runs in the order of their names: there is seldom more than one.
  std::ranges::sort(*claimed, {}, &ClaimedJournal::path);
  for (const ClaimedJournal& journal : *claimed) {
    const std::optional<JournalContents> contents = read_journal(journal.text);
    if (!contents) {
      (void)context.fs.remove_file(journal.path);  // a run that died before its first line
      continue;
    }
    const std::string run_id = contents->head.value("run", "");
    const auto in_context = [&](AppError error) {
      return fail(
          std::move(error).with_context(fmt::format("recover interrupted operation {}", run_id)));
    };
    Result<SettledSteps> settled = settle_steps(context.fs, contents->steps);
    if (!settled) return in_context(std::move(settled.error()));
    std::vector<AppliedOp> operations;
    for (const FileStep& step : settled->done) {
      if (step.op) operations.push_back(*step.op);
    }
    if (!operations.empty()) {
      Result<bool> stored = context.store.has_manifest(run_id);
      Status kept = stored ? Status() : Status(fail(std::move(stored.error())));
      if (kept && !*stored) {
        kept = context.store.keep(run_id, operations, write_operation_manifest(operations));
      }
      if (!kept) return in_context(std::move(kept.error()));
    }
    // A journal whose temporary files could not all be removed stays for the next time.
    if (settled->temporaries_left.empty()) (void)context.fs.remove_file(journal.path);
  }
  if (Status forgotten = forget_finished_undos(context); !forgotten) return forgotten;
  finish_partly_undone(context);
  return {};
}

Status check_plan(const OperationContext& context, const std::vector<SortPlanEntry>& entries) {
  for (const SortPlanEntry& entry : entries) {
    for (const std::string* path : {&entry.from_path, &entry.to_path}) {
      if (Status clean = refuse_relative(*path); !clean) return clean;
    }
    // Any other action would be carried out as a copy that its undo then leaves behind.
    if (entry.action != kMoveAction && entry.action != kCopyAction) {
      return fail("unknown action {} for {}: a plan entry can only move or copy",
                  debug_quote(entry.action), entry.from_path);
    }
    // A file placed there could take the place of the catalogue itself.
    if (context.data_folder.holds(entry.to_path)) {
      return fail("destination inside Sorvi's data folder: {}", entry.to_path);
    }
  }
  return {};
}

Result<std::string> apply_sort_plan(OperationContext& context,
                                    const std::vector<SortPlanEntry>& entries, bool dry_run,
                                    CollisionMode mode, const SidecarKeywords* sidecars) {
  if (Status checked = check_plan(context, entries); !checked) {
    return fail(std::move(checked.error()));
  }
  std::vector<std::string> sources;
  std::vector<AppliedOp> planned;
  sources.reserve(entries.size());
  planned.reserve(entries.size());
  for (const SortPlanEntry& e : entries) {
    sources.push_back(e.from_path);
    planned.push_back({e.from_path, e.to_path, e.action});
  }
  if (dry_run) return write_operation_manifest(planned);
  if (Status recovered = recover_interrupted_operations(context); !recovered) {
    return fail(refused_before_moving(std::move(recovered.error()), kNothingApplied));
  }
  Result<std::vector<std::string>> unknown = context.store.uncatalogued(sources);
  if (!unknown) return fail(refused_before_moving(std::move(unknown.error()), kNothingApplied));
  if (!unknown->empty()) return fail("not a catalogued file: {}", unknown->front());

  // The rows of moved files follow them when the manifest is kept; the watcher must not
  // take them along, or for new files, meanwhile.
  const PathClaim claim(moved_paths(planned));
  const std::string run_id = new_uuid_v4();
  Result<OperationJournal> journal = OperationJournal::start(
      context.fs, context.journal_folder, run_id + std::string(kJournalSuffix),
      run_head(run_id, OperationKind::kApply));
  if (!journal) return fail(refused_before_moving(std::move(journal.error()), kNothingApplied));
  RunOutcome outcome =
      apply_plan_entries(context.fs, entries, mode, default_archive_folder(context.archive_root),
                         {run_id, &*journal}, sidecars);
  return finish_run(context, *journal, run_id, /*keep_empty=*/true, std::move(outcome));
}

Result<std::string> archive_media(OperationContext& context, const std::vector<std::string>& paths,
                                  const std::optional<std::string>& archive_parent) {
  for (const std::string& path : paths) {
    if (Status clean = refuse_nul(path); !clean) return fail(std::move(clean.error()));
  }
  if (archive_parent) {
    if (Status clean = refuse_nul(*archive_parent); !clean) return fail(std::move(clean.error()));
    if (!Path(*archive_parent).is_absolute()) {
      return fail("archive folder must be an absolute path: {}", debug_quote(*archive_parent));
    }
  }
  if (Status recovered = recover_interrupted_operations(context); !recovered) {
    return fail(refused_before_moving(std::move(recovered.error()), kNothingArchived));
  }
  Result<std::vector<std::string>> unknown = context.store.uncatalogued(paths);
  if (!unknown) return fail(refused_before_moving(std::move(unknown.error()), kNothingArchived));
  const std::unordered_set<std::string_view> uncatalogued(unknown->begin(), unknown->end());
  std::vector<std::string> catalogued;
  catalogued.reserve(paths.size());
  for (const std::string& path : paths) {
    if (!uncatalogued.contains(path)) catalogued.push_back(path);
  }
  if (!paths.empty() && catalogued.empty()) return fail("not a catalogued file: {}", paths.front());
  const Path folder =
      archive_parent ? Path(*archive_parent) : default_archive_folder(context.archive_root);

  const std::string run_id = new_uuid_v4();
  Result<OperationJournal> journal = OperationJournal::start(
      context.fs, context.journal_folder, run_id + std::string(kJournalSuffix),
      run_head(run_id, OperationKind::kArchive));
  if (!journal) return fail(refused_before_moving(std::move(journal.error()), kNothingArchived));
  RunOutcome outcome = archive_files(context.fs, catalogued, folder, {run_id, &*journal});
  // An archive that moved nothing has nothing to undo.
  return finish_run(context, *journal, run_id, /*keep_empty=*/false, std::move(outcome));
}

Result<std::string> undo_newest_operation(OperationContext& context,
                                          const std::optional<std::string>& manifest_id) {
  if (Status recovered = recover_interrupted_operations(context); !recovered) {
    return fail(refused_before_moving(std::move(recovered.error()), kNothingUndone));
  }
  Result<std::optional<std::pair<std::string, std::string>>> newest =
      context.store.newest_undoable();
  if (!newest) return fail(refused_before_moving(std::move(newest.error()), kNothingUndone));
  if (!*newest) return fail("No manifest to undo");
  const auto& [id, text] = **newest;
  if (manifest_id && *manifest_id != id) return fail("Undo the most recent action first.");
  Result<std::vector<AppliedOp>> entries = parse_operation_manifest(text);
  if (!entries) return fail(std::move(entries.error()));
  // Files whose rows wait aside come back without them at first: until the store has
  // taken each one back, nothing else may catalogue them as new files.
  Result<std::vector<std::string>> returning = context.store.paths_set_aside(id);
  if (!returning) return fail(refused_before_moving(std::move(returning.error()), kNothingUndone));
  // So are both ends of each move, whose rows the undo takes back along.
  std::vector<std::string> moving = moved_paths(*entries);
  returning->insert(returning->end(), moving.begin(), moving.end());
  const PathClaim claim(std::move(*returning));

  Result<EarlierAttempts> earlier = read_earlier_attempts(context, id);
  if (!earlier) {
    return fail(refused_before_moving(
        std::move(earlier.error()).with_context(fmt::format("continue the undo of {}", id)),
        kNothingUndone));
  }
  std::set<std::size_t> reversed = std::move(earlier->reversed);
  const std::string attempt = new_uuid_v4();
  const Json head = {{"undo", id},
                     {"reversed", std::vector<std::size_t>(reversed.begin(), reversed.end())}};
  Result<OperationJournal> journal = OperationJournal::start(
      context.fs, context.journal_folder, attempt + std::string(kUndoJournalSuffix), head);
  if (!journal) return fail(refused_before_moving(std::move(journal.error()), kNothingUndone));
  // This attempt's journal now knows all that the earlier ones knew.
  for (const ClaimedJournal& old : earlier->journals) (void)context.fs.remove_file(old.path);
  earlier->journals.clear();

  const UndoOutcome outcome =
      undo_manifest_entries(context.fs, *entries, reversed, {attempt, &*journal});
  // The files this or an earlier attempt moved back: an entry left where it is (another
  // file stands at its old place) is no file of ours to take back.
  std::vector<AppliedOp> returned;
  for (std::size_t index = 0; index < entries->size(); ++index) {
    const AppliedOp& op = (*entries)[index];
    if (!moves_file_back(op.action) || !reversed.contains(index)) continue;
    Result<std::optional<Entry>> back = context.fs.look(op.from_path);
    if (back && *back && (*back)->is_file()) returned.push_back(op);
  }
  const TakenBack taken = context.store.take_back(id, returned);
  if (taken.failure) {
    context.warnings.push_back(
        taken.left_aside.empty()
            ? fmt::format("Undo put the files back, but the catalogue could not follow every "
                          "one of them ({}); the next scan finds them.",
                          taken.failure->plain_text())
            : fmt::format("Undo put the files back, but the catalogue entries of {} of them "
                          "could not be restored yet ({}). Sorvi restores them, with their "
                          "tags, faces and people, at the next file operation or when it "
                          "starts.",
                          taken.left_aside.size(), taken.failure->plain_text()));
  }
  // Until the manifest is marked undone, the journal stays: the next attempt goes on
  // from it.
  if (outcome.broken) {
    journal->finish(/*keep=*/true);
    return fail(*outcome.broken);
  }
  const std::size_t reversible =
      static_cast<std::size_t>(std::ranges::count_if(*entries, [](const AppliedOp& op) {
        return moves_file_back(op.action) || op.action == kCopyAction ||
               op.action == kSidecarAction;
      }));
  if (std::ranges::any_of(outcome.problems, &UndoProblem::retryable)) {
    journal->finish(/*keep=*/true);
    return fail(AppError(describe_problems(outcome.problems, reversible)));
  }
  std::vector<std::string> back_in_place;
  for (const AppliedOp& op : returned) back_in_place.push_back(op.from_path);
  // Once every file is back, the undo has happened whatever the record says: a mark
  // that cannot be written now (other work holds the catalogue) is left to the next
  // recovery, which reads it from the journal, and the answer is the undo's. Should the
  // journal fail to say so, the next undo attempt finds every entry reversed and only
  // writes the mark.
  (void)journal->note_walked(back_in_place);
  if (Status marked = context.store.mark_undone(id, back_in_place); !marked) {
    journal->finish(/*keep=*/true);
    context.warnings.push_back(fmt::format(
        "Undo put the files back, but the activity list could not record it yet ({}). "
        "Sorvi records it at the next file operation or when it starts.",
        with_reason(marked.error()).plain_text()));
    if (!outcome.problems.empty())
      return fail(AppError(describe_problems(outcome.problems, reversible)));
    return id;
  }
  // Temporary files left keep the journal, which recovery finishes now that the
  // manifest is undone.
  journal->finish(/*keep=*/!outcome.temporaries_left.empty());
  if (!outcome.problems.empty())
    return fail(AppError(describe_problems(outcome.problems, reversible)));
  return id;
}

}  // namespace sorvi::organise
