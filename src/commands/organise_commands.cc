#include "commands/organise_commands.h"

#include <algorithm>

#include "base/time_text.h"
#include "commands/archived_rows.h"
#include "commands/catalog_access.h"
#include "commands/operation_access.h"
#include "core/db/archived_media.h"
#include "core/db/face_previews.h"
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

OperationManifestSummary summary_of(const db::ManifestListRow& row) {
  OperationManifestSummary summary{row.id, row.created_at, "operation", 0, row.can_undo, row.undone};
  if (Result<std::vector<AppliedOp>> entries = organise::parse_operation_manifest(row.json)) {
    // The sidecars an export wrote beside its copies are not files it exported.
    summary.file_count = static_cast<std::size_t>(std::ranges::count_if(
        *entries, [](const AppliedOp& op) { return op.action != organise::kSidecarAction; }));
    if (!entries->empty()) summary.action = entries->front().action;
  }
  return summary;
}

// The user's keywords of each catalogued source of the plan, for its sidecars.
Result<organise::SidecarKeywords> sidecar_keywords(const AppState& state,
                                                   const std::vector<SortPlanEntry>& entries) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<organise::SidecarKeywords> {
    organise::SidecarKeywords keywords;
    for (const SortPlanEntry& entry : entries) {
      if (keywords.contains(entry.from_path)) continue;
      Result<std::optional<MediaItem>> item = db::get_media_item_by_path(db, entry.from_path);
      if (!item) return fail(std::move(item.error()));
      std::vector<std::string>& values = keywords[entry.from_path];
      if (!*item) continue;
      Result<std::vector<std::pair<std::int64_t, std::string>>> tags = db::list_sorvi_user_tags(db, (*item)->id);
      if (!tags) return fail(std::move(tags.error()));
      for (auto& [row, value] : *tags) values.push_back(std::move(value));
    }
    return keywords;
  });
}

// The undo of both commands, under the outer lock for the whole of it: the file
// watcher waits, and finds each archived file's row back when it sees the file.
Result<std::string> undo_newest(const AppState& state, const std::optional<std::string>& manifest_id) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<std::string> {
    const std::filesystem::path previews = db::face_preview_dir(state.thumbs_dir);
    if (Status put_back = put_back_abandoned_rows(db, previews); !put_back) {
      return fail(std::move(put_back.error()));
    }
    organise::CatalogOperationStore store(db, previews);
    OperationPlaces places;
    organise::OperationContext context = places.context_for(state, store);
    ReturnedFiles returned(db, state.thumbs_dir);
    return organise::undo_newest_operation(
        context, manifest_id, [&](const organise::Path& path) { returned.take_back(path); });
  });
}

}  // namespace

Result<std::vector<SortTemplate>> get_sort_templates() {
  return organise::sort_template_presets();
}

Result<std::vector<SortPlanEntry>> build_sort_plan_cmd(const AppState& state, BuildPlanRequest req) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<std::vector<SortPlanEntry>> {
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

Result<std::string> apply_sort_plan_cmd(const AppState& state, ApplyPlanRequest req,
                                        std::optional<bool> xmp_sidecars) {
  std::optional<organise::SidecarKeywords> keywords;
  if (xmp_sidecars.value_or(false) && !req.dry_run) {
    Result<organise::SidecarKeywords> found = sidecar_keywords(state, req.entries);
    if (!found) return fail(std::move(found.error()));
    keywords = std::move(*found);
  }
  SharedOperationStore store(state);
  OperationPlaces places;
  organise::OperationContext context = places.context_for(state, store);
  return organise::apply_sort_plan(context, req.entries, req.dry_run,
                                   organise::collision_mode_from(req.collision),
                                   keywords ? &*keywords : nullptr);
}

Result<std::string> archive_media_paths(const AppState& state, std::vector<std::string> paths,
                                        std::optional<std::string> archive_parent) {
  const ArchiveRun run;
  const std::filesystem::path previews = db::face_preview_dir(state.thumbs_dir);
  Result<std::int64_t> set_aside =
      with_catalog(state, [&](db::CatalogDb& db) -> Result<std::int64_t> {
        if (Status put_back = put_back_abandoned_rows(db, previews); !put_back) {
          return fail(std::move(put_back.error()));
        }
        return db::set_media_aside(db, run.token(), paths);
      });
  if (!set_aside) return fail(std::move(set_aside.error()));

  SharedOperationStore store(state, run.token());
  OperationPlaces places;
  organise::OperationContext context = places.context_for(state, store);
  Result<std::string> archived = organise::archive_media(context, paths, archive_parent);

  // The rows of files that stayed (passed over, or not reached after a failure).
  Result<std::int64_t> put_back = with_catalog(state, [&](db::CatalogDb& db) {
    return db::restore_all_archived_media(db, run.token(), previews);
  });
  if (archived && !put_back) {
    return fail(std::move(put_back.error())
                    .with_context("the files were archived, but the rows of those that stayed "
                                  "could not be put back"));
  }
  return archived;
}

Result<std::string> undo_last_manifest(const AppState& state) { return undo_newest(state, std::nullopt); }

Result<std::string> undo_manifest(const AppState& state, std::optional<std::string> manifest_id) {
  return undo_newest(state, manifest_id);
}

Result<std::vector<OperationManifestSummary>> list_operation_manifests(
    const AppState& state, std::optional<std::uint32_t> limit) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<std::vector<OperationManifestSummary>> {
    // Operations a killed run left behind are listed (and undoable) like any other.
    organise::CatalogOperationStore store(db, db::face_preview_dir(state.thumbs_dir));
    OperationPlaces places;
    organise::OperationContext context = places.context_for(state, store);
    if (Status recovered = organise::recover_interrupted_operations(context); !recovered) {
      return fail(std::move(recovered.error()));
    }
    if (Status put_back = put_back_abandoned_rows(db, db::face_preview_dir(state.thumbs_dir));
        !put_back) {
      return fail(std::move(put_back.error()));
    }
    Result<std::vector<db::ManifestListRow>> rows =
        db::list_manifests(db, limit.value_or(kDefaultListedManifests));
    if (!rows) return fail(std::move(rows.error()));
    std::vector<OperationManifestSummary> summaries;
    summaries.reserve(rows->size());
    for (const db::ManifestListRow& row : *rows) summaries.push_back(summary_of(row));
    return summaries;
  });
}

}  // namespace sorvi::commands
