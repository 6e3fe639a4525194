#include "commands/operation_access.h"

#include <algorithm>

#include "commands/catalog_access.h"
#include "core/db/archived_media.h"
#include "core/db/face_previews.h"

namespace sorvi::commands {

Result<std::vector<std::string>> SharedOperationStore::uncatalogued(
    const std::vector<std::string>& paths) {
  return with_catalog(state_, [&](db::CatalogDb& db) -> Result<std::vector<std::string>> {
    Result<std::vector<std::string>> unknown =
        organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir))
            .uncatalogued(paths);
    if (!unknown || !set_aside_by_) return unknown;
    Result<std::vector<std::string>> set_aside = db::paths_set_aside(db, *set_aside_by_);
    if (!set_aside) return fail(std::move(set_aside.error()));
    std::erase_if(*unknown, [&](const std::string& path) {
      return std::ranges::find(*set_aside, path) != set_aside->end();
    });
    return unknown;
  });
}

Result<bool> SharedOperationStore::has_manifest(std::string_view id) {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir)).has_manifest(id);
  });
}

Result<bool> SharedOperationStore::is_undone(std::string_view id) {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir)).is_undone(id);
  });
}

Status SharedOperationStore::keep(std::string_view id, organise::OperationKind kind,
                                  const std::vector<AppliedOp>& operations, std::string_view text) {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir)).keep(id, kind, operations, text);
  });
}

Result<std::optional<std::pair<std::string, std::string>>> SharedOperationStore::newest_undoable() {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir)).newest_undoable();
  });
}

Status SharedOperationStore::mark_undone(std::string_view id) {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, db::face_preview_dir(state_.thumbs_dir)).mark_undone(id);
  });
}

organise::OperationContext OperationPlaces::context_for(const AppState& state,
                                                        organise::OperationStore& store) const {
  return {*fs, store, state.data_dir / "operation_journals", state.data_dir / "Sorvi_Archive"};
}

}  // namespace sorvi::commands
