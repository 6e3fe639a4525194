#include <algorithm>

#include "core/db/archived_media.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/manifest_store.h"
#include "core/organise/operation_store.h"
#include "core/organise/plan_records.h"
#include "core/scan/media_indexer.h"
#include "core/scan/paused_roots.h"

namespace sorvi::organise {

bool outside_library(const std::vector<std::string>& roots, std::string_view path) {
  return std::ranges::none_of(
      roots, [&](const std::string& root) { return scan::folder_covers(root, path); });
}

std::vector<std::string> leaving_library(const std::vector<AppliedOp>& operations,
                                         const std::vector<std::string>& roots) {
  std::vector<std::string> paths;
  for (const AppliedOp& op : operations) {
    const bool leaves = op.action == kArchiveAction || op.action == kAsideAction ||
                        (op.action == kMoveAction && outside_library(roots, op.to_path));
    if (leaves) paths.push_back(op.from_path);
  }
  return paths;
}

CatalogOperationStore::CatalogOperationStore(db::CatalogDb& db, std::filesystem::path thumbs_dir)
    : db_(db),
      thumbs_dir_(std::move(thumbs_dir)),
      face_preview_dir_(db::face_preview_dir(thumbs_dir_)) {}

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

Status CatalogOperationStore::keep(std::string_view id, const std::vector<AppliedOp>& operations,
                                   std::string_view text) {
  Result<std::vector<std::string>> roots = db::list_library_roots(db_);
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> leaving = leaving_library(operations, *roots);
  if (Status claimed = db::claim_archived_media(db_, id, leaving, face_preview_dir_); !claimed) {
    return claimed;
  }
  return db::save_operation_manifest(db_, id, text);
}

Result<std::vector<std::string>> CatalogOperationStore::paths_set_aside(std::string_view id) {
  return db::paths_set_aside(db_, id);
}

std::vector<std::string> returned_rows(db::CatalogDb& db, std::string_view id,
                                       const std::vector<AppliedOp>& operations,
                                       const std::filesystem::path& face_preview_dir) {
  std::vector<std::string> returned;
  returned.reserve(operations.size());
  for (const AppliedOp& op : operations) returned.push_back(op.from_path);
  // Rows that cannot be put back stay aside: being in the library matters more than what
  // a row held, so archived files are indexed all the same.
  const std::vector<std::string> restored =
      db::restore_archived_media_paths(db, id, returned, face_preview_dir)
          .value_or(std::vector<std::string>());
  // A file moved within the library kept its row, which the watcher (or the next scan)
  // takes back along with it.
  std::vector<std::string> to_index;
  for (const AppliedOp& op : operations) {
    if (op.action == kArchiveAction ||
        std::ranges::find(restored, op.from_path) != restored.end()) {
      to_index.push_back(op.from_path);
    }
  }
  return to_index;
}

void CatalogOperationStore::take_back(std::string_view id,
                                      const std::vector<AppliedOp>& operations) {
  for (const std::string& path : returned_rows(db_, id, operations, face_preview_dir_)) {
    // A failure leaves the file to the next scan.
    (void)scan::index_media_file(db_, path, thumbs_dir_);
  }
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
