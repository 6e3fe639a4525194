#include "commands/organise_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/time_text.h"
#include "commands/archived_rows.h"
#include "commands/catalog_access.h"
#include "commands/operation_events.h"
#include "commands/operation_access.h"
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/manifest_store.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"
#include "core/organise/plan_records.h"
#include "core/organise/sort_plan.h"

namespace sorvi::commands {

namespace {

constexpr std::uint32_t kDefaultListedManifests = 12;

OperationManifestSummary summary_of(const db::ManifestListRow& row,
                                    const std::filesystem::path& archive_root) {
  OperationManifestSummary summary{.id = row.id,
                                   .created_at = row.created_at,
                                   .action = "operation",
                                   .can_undo = row.can_undo,
                                   .undone = row.undone,
                                   .partly_undone = row.partly_undone};
  if (Result<std::vector<AppliedOp>> entries = organise::parse_operation_manifest(row.json)) {
    const organise::ManifestTally tally = organise::tally_manifest(*entries, archive_root.native());
    summary.file_count = tally.files;
    summary.moved_aside_count = tally.moved_aside;
    if (!tally.action.empty()) summary.action = tally.action;
  }
  return summary;
}

// The user's keywords of each catalogued source of the plan, for its sidecars.
Result<organise::SidecarKeywords> sidecar_keywords(const AppState& state,
                                                   const std::vector<SortPlanEntry>& entries) {
  std::vector<std::string> sources;
  sources.reserve(entries.size());
  for (const SortPlanEntry& entry : entries) sources.push_back(entry.from_path);
  organise::SidecarKeywords keywords;
  Status read = in_row_batches(
      state, sources, [&](db::CatalogDb& db, const std::vector<std::string>& batch) -> Status {
        for (const std::string& source : batch) {
          if (keywords.contains(source)) continue;
          Result<std::optional<MediaItem>> item = db::get_media_item_by_path(db, source);
          if (!item) return fail(std::move(item.error()));
          std::vector<std::string>& values = keywords[source];
          if (!*item) continue;
          Result<std::vector<std::pair<std::int64_t, std::string>>> tags =
              db::list_sorvi_user_tags(db, (*item)->id);
          if (!tags) return fail(std::move(tags.error()));
          for (auto& [row, value] : *tags) values.push_back(std::move(value));
        }
        return {};
      });
  if (!read) return fail(std::move(read.error()));
  return keywords;
}

// The catalogued paths a plan may take out of the library: each file it moves to a
// place inside no library folder and, in the overwrite mode, each file standing at one
// of its targets, which goes aside into the archive.
Result<std::vector<std::string>> plan_leaving_paths(const AppState& state,
                                                    const std::vector<SortPlanEntry>& entries,
                                                    organise::CollisionMode mode) {
  Result<std::vector<std::string>> roots =
      with_catalog(state, [](db::CatalogDb& db) { return db::list_library_roots(db); });
  if (!roots) return fail(std::move(roots.error()));
  std::vector<std::string> leaving;
  for (const SortPlanEntry& entry : entries) {
    if (entry.action == organise::kMoveAction && organise::outside_library(*roots, entry.to_path)) {
      leaving.push_back(entry.from_path);
    }
    if (mode == organise::CollisionMode::kOverwrite) leaving.push_back(entry.to_path);
  }
  return leaving;
}

// Operations a killed run left behind become manifests first, claiming their rows;
// only then do the rows that no manifest claims go back. The caller holds the
// operation turn.
Status finish_earlier_runs(const AppState& state, organise::OperationContext& context) {
  if (Status recovered = organise::recover_interrupted_operations(context); !recovered) {
    return recovered;
  }
  // No run can die in between while this turn lasts: the operation need not look again.
  context.recovered = true;
  return put_back_abandoned_rows(state);
}

// Sends each warning the operation left in its context as an event.
void send_warnings(const AppHandle& app, const organise::OperationContext& context) {
  if (!app.events) return;
  for (const std::string& text : context.warnings) {
    // An interface that stopped listening must not change what the operation answers.
    (void)emit_json(*app.events, kFileOperationWarningEvent, FileOperationWarning{text});
  }
}

// The outcome of a run once the rows it set aside for files that stayed (passed over,
// or not reached after a failure) went back. The rows of the files it moved stay
// aside: its manifest claimed them or, where the catalogue could not follow, the next
// recovery does.
Result<std::string> with_rows_put_back(ArchiveRun& run, organise::OperationContext& context,
                                       Result<std::string> outcome) {
  std::vector<std::string> moved;
  moved.reserve(context.done.size());
  for (const AppliedOp& op : context.done) moved.push_back(op.from_path);
  if (Status put_back = run.put_back(moved); !put_back) {
    context.warnings.push_back(fmt::format(
        "The catalogue entries of files the operation left in place could not be put back "
        "yet ({}). Sorvi puts them back at the next file operation or when it starts.",
        put_back.error().plain_text()));
  }
  return outcome;
}

// Runs the operation on the blocking pool, with a copy of the state of its own.
template <class Work>
Result<std::string> on_blocking_pool(TaskContext& task, const AppState& state, Work work) {
  Result<Result<std::string>> done =
      task.run_blocking([state, work = std::move(work)]() mutable { return work(state); });
  if (!done) return fail(std::move(done.error()));
  return std::move(*done);
}

// The undo of both commands. Files move without the catalogue; each file that comes
// back has its row put back and is indexed under a short hold of its own.
Result<std::string> undo_newest(const AppHandle& app, const AppState& state,
                                const std::optional<std::string>& manifest_id) {
  Result<OperationTurn> turn = OperationTurn::wait(state);
  if (!turn) return fail(std::move(turn.error()));
  SharedOperationStore store(state);
  organise::OperationContext context = operation_context(state, store);
  Result<std::string> undone = [&]() -> Result<std::string> {
    if (Status finished = finish_earlier_runs(state, context); !finished) {
      return fail(organise::refused_before_moving(std::move(finished.error()), "undone"));
    }
    return organise::undo_newest_operation(context, manifest_id);
  }();
  send_warnings(app, context);
  return undone;
}

Result<std::string> apply_plan(const AppHandle& app, const AppState& state,
                               const ApplyPlanRequest& req, std::optional<bool> xmp_sidecars) {
  const organise::CollisionMode mode = organise::collision_mode_from(req.collision);
  if (req.dry_run) {
    SharedOperationStore store(state);
    organise::OperationContext context = operation_context(state, store);
    return organise::apply_sort_plan(context, req.entries, true, mode);
  }
  Result<OperationTurn> turn = OperationTurn::wait(state);
  if (!turn) return fail(std::move(turn.error()));
  ArchiveRun run(state);
  SharedOperationStore store(state, run.token());
  organise::OperationContext context = operation_context(state, store);
  // A refused plan leaves even the rows alone.
  if (Status checked = organise::check_plan(context, req.entries); !checked) {
    return fail(std::move(checked.error()));
  }
  std::optional<organise::SidecarKeywords> keywords;
  if (xmp_sidecars.value_or(false)) {
    Result<organise::SidecarKeywords> found = sidecar_keywords(state, req.entries);
    if (!found) return fail(std::move(found.error()));
    keywords = std::move(*found);
  }
  if (Status finished = finish_earlier_runs(state, context); !finished) {
    send_warnings(app, context);
    return fail(organise::refused_before_moving(std::move(finished.error()), "moved or copied"));
  }
  Result<std::vector<std::string>> leaving = plan_leaving_paths(state, req.entries, mode);
  if (!leaving) {
    return fail(organise::refused_before_moving(std::move(leaving.error()), "moved or copied"));
  }
  if (Status set = run.set_aside(*leaving); !set) {
    return fail(organise::refused_before_moving(std::move(set.error()), "moved or copied"));
  }

  Result<std::string> applied = with_rows_put_back(
      run, context,
      organise::apply_sort_plan(context, req.entries, false, mode, keywords ? &*keywords : nullptr));
  send_warnings(app, context);
  return applied;
}

Result<std::string> archive_paths(const AppHandle& app, const AppState& state,
                                  const std::vector<std::string>& paths,
                                  const std::optional<std::string>& archive_parent) {
  Result<OperationTurn> turn = OperationTurn::wait(state);
  if (!turn) return fail(std::move(turn.error()));
  ArchiveRun run(state);
  SharedOperationStore store(state, run.token());
  organise::OperationContext context = operation_context(state, store);
  if (Status finished = finish_earlier_runs(state, context); !finished) {
    send_warnings(app, context);
    return fail(organise::refused_before_moving(std::move(finished.error()), "archived"));
  }
  if (Status set = run.set_aside(paths); !set) {
    return fail(organise::refused_before_moving(std::move(set.error()), "archived"));
  }

  Result<std::string> archived =
      with_rows_put_back(run, context, organise::archive_media(context, paths, archive_parent));
  send_warnings(app, context);
  return archived;
}

}  // namespace

Result<std::vector<SortTemplate>> get_sort_templates() {
  return organise::sort_template_presets();
}

Result<std::vector<SortPlanEntry>> build_sort_plan_cmd(const AppState& state, BuildPlanRequest req) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) -> Result<std::vector<SortPlanEntry>> {
    Result<std::vector<MediaItem>> page = db::list_media_filtered(
        db, req.offset, std::max<std::int64_t>(req.limit, 1), "captured_at", false, req.filter);
    if (!page) return fail(std::move(page.error()));
    std::vector<std::int64_t> ids;
    ids.reserve(page->size());
    for (const MediaItem& item : *page) ids.push_back(item.id);
    Result<std::map<std::int64_t, std::string>> names = db::person_names_by_media(db, ids);
    if (!names) return fail(std::move(names.error()));
    return organise::build_sort_plan(
        *page, {req.pattern, req.dest_root, req.file_name_pattern, req.album_folder}, *names,
        unix_now());
  });
}

Result<std::string> apply_sort_plan_cmd(TaskContext& task, AppHandle app, const AppState& state,
                                        ApplyPlanRequest req, std::optional<bool> xmp_sidecars) {
  return on_blocking_pool(task, state,
                          [app, req = std::move(req), xmp_sidecars](const AppState& state) {
                            return apply_plan(app, state, req, xmp_sidecars);
                          });
}

Result<std::string> archive_media_paths(TaskContext& task, AppHandle app, const AppState& state,
                                        std::vector<std::string> paths,
                                        std::optional<std::string> archive_parent) {
  return on_blocking_pool(
      task, state,
      [app, paths = std::move(paths), archive_parent = std::move(archive_parent)](
          const AppState& state) { return archive_paths(app, state, paths, archive_parent); });
}

Result<std::string> undo_last_manifest(TaskContext& task, AppHandle app, const AppState& state) {
  return on_blocking_pool(task, state, [app](const AppState& state) {
    return undo_newest(app, state, std::nullopt);
  });
}

Result<std::string> undo_manifest(TaskContext& task, AppHandle app, const AppState& state,
                                  std::optional<std::string> manifest_id) {
  return on_blocking_pool(task, state,
                          [app, manifest_id = std::move(manifest_id)](const AppState& state) {
                            return undo_newest(app, state, manifest_id);
                          });
}

Result<std::vector<OperationManifestSummary>> list_operation_manifests(
    AppHandle app, const AppState& state, std::optional<std::uint32_t> limit) {
  // Operations a killed run left behind are listed (and undoable) like any other. While
  // an operation is going, it has finished them already.
  SharedOperationStore store(state);
  organise::OperationContext context = operation_context(state, store);
  Result<std::optional<OperationTurn>> idle = OperationTurn::try_now(state);
  if (!idle) return fail(std::move(idle.error()));
  if (*idle) {
    Status finished = finish_earlier_runs(state, context);
    send_warnings(app, context);
    if (!finished) return fail(std::move(finished.error()));
  }
  return with_catalog(state,
                      [&](db::CatalogDb& db) -> Result<std::vector<OperationManifestSummary>> {
                        Result<std::vector<db::ManifestListRow>> rows =
                            db::list_manifests(db, limit.value_or(kDefaultListedManifests));
                        if (!rows) return fail(std::move(rows.error()));
                        std::vector<OperationManifestSummary> summaries;
                        summaries.reserve(rows->size());
                        for (const db::ManifestListRow& row : *rows)
                          summaries.push_back(summary_of(row, context.archive_root));
                        return summaries;
                      });
}

void finish_interrupted_operations(const AppHandle& app, const AppState& state) {
  Result<OperationTurn> turn = OperationTurn::wait(state);
  SharedOperationStore store(state);
  organise::OperationContext context = operation_context(state, store);
  Status finished =
      turn ? finish_earlier_runs(state, context) : Status(fail(std::move(turn.error())));
  send_warnings(app, context);
  // Left for the next operation's recovery, which tries again before any file moves.
  if (!finished) {
    fmt::print(stderr, "sorvi: finish interrupted operations: {}\n",
               finished.error().plain_text());
  }
}

}  // namespace sorvi::commands
