#include "core/db/archived_media.h"
#include "core/db/catalog_paths.h"
#include "core/db/manifest_store.h"
#include "core/organise/operation_store.h"

namespace sorvi::organise {

Result<std::vector<std::string>> CatalogOperationStore::uncatalogued(
    const std::vector<std::string>& paths) {
  return db::uncatalogued_paths(db_, paths);
}

Result<bool> CatalogOperationStore::has_manifest(std::string_view id) {
  return db::has_operation_manifest(db_, id);
}

Result<bool> CatalogOperationStore::is_undone(std::string_view id) {
  return db::is_manifest_undone(db_, id);
}

Status CatalogOperationStore::keep(std::string_view id, OperationKind kind,
                                   const std::vector<AppliedOp>& operations,
                                   std::string_view text) {
  if (kind == OperationKind::kArchive) {
    std::vector<std::string> archived;
    archived.reserve(operations.size());
    for (const AppliedOp& op : operations) archived.push_back(op.from_path);
    if (Status claimed = db::claim_archived_media(db_, id, archived, face_preview_dir_); !claimed) {
      return claimed;
    }
  }
  return db::save_operation_manifest(db_, id, text);
}

Result<std::optional<std::pair<std::string, std::string>>> CatalogOperationStore::newest_undoable() {
  return db::latest_undoable_manifest(db_);
}

Status CatalogOperationStore::mark_undone(std::string_view id) {
  if (Status marked = db::mark_manifest_undone(db_, id); !marked) return marked;
  // What is still set aside belongs to files that did not come back: nothing can undo
  // this manifest again to bring them.
  return db::drop_archived_media(db_, id, face_preview_dir_);
}

}  // namespace sorvi::organise
