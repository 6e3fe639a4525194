#include <algorithm>
#include <system_error>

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

void CatalogOperationStore::take_back(std::string_view id, const AppliedOp& op) {
  // The file at the old place is the one taken away only when nothing is left at the
  // place it was taken to: a move back that was blocked leaves that file there and
  // someone else's at the old place. A place that cannot be examined counts as taken.
  std::error_code unreadable;
  const bool gone_from_there = std::filesystem::symlink_status(op.to_path, unreadable).type() ==
                               std::filesystem::file_type::not_found;
  bool restored = false;
  if (gone_from_there) {
    Result<std::optional<std::int64_t>> back =
        db::restore_archived_media(db_, id, op.from_path, face_preview_dir_);
    restored = back && *back;
  }
  // A file moved within the library kept its row, which the watcher (or the next scan)
  // takes back along with it.
  if (op.action == kArchiveAction || restored) {
    (void)scan::index_media_file(db_, op.from_path, thumbs_dir_);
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
