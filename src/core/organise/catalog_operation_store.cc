#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "core/db/archived_media.h"
#include "core/db/waiting_media.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/manifest_store.h"
#include "core/organise/operation_store.h"
#include "core/organise/plan_records.h"
#include "core/scan/base_media_item.h"
#include "core/scan/identity_settlement.h"
#include "core/scan/media_indexer.h"
#include "core/scan/paused_roots.h"
#include "core/scan/row_freshness.h"
#include "core/scan/thumbnail_renames.h"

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

std::vector<std::pair<std::string, std::string>> moves_within_library(
    const std::vector<AppliedOp>& operations, const std::vector<std::string>& roots) {
  std::vector<std::pair<std::string, std::string>> moves;
  for (const AppliedOp& op : operations) {
    if (op.action == kMoveAction && !outside_library(roots, op.to_path)) {
      moves.emplace_back(op.from_path, op.to_path);
    }
  }
  return moves;
}

Status move_rows_along(db::CatalogDb& db,
                       const std::vector<std::pair<std::string, std::string>>& moves,
                       const std::filesystem::path& thumbs_dir) {
  Result<std::int64_t> moved = scan::move_rows_with_thumbnails(db, moves, thumbs_dir);
  if (!moved) return fail(std::move(moved.error()));
  return {};
}

bool back_as_recorded(const db::RowContent& row) {
  if (!row.file_size || !row.modified_at) return false;
  const Result<MediaItem> file = scan::base_media_item_for_path(row.file_path);
  return file && file->file_size == row.file_size && file->modified_at &&
         scan::same_file_time(*row.modified_at, *file->modified_at);
}

namespace {

// What comes back of the rows set aside for the files an undo returned.
struct BackInPlace {
  std::vector<std::string> returned;  // the paths whose rows may come back
  // Those among them whose files are as their rows recorded them: nothing to read again.
  std::unordered_set<std::string> as_recorded;
};

// The paths among `returned` whose rows set aside under manifest `id` may come back: the
// file at each holds the picture its row remembers. A file with the size and time its
// row recorded is the one the operation took away; any other is judged by the picture it
// holds. The rows of files replaced meanwhile by other pictures wait for their pictures
// as the rows of gone files do, and the files keep what they have. Paths without a row
// aside stay.
BackInPlace onto_their_pictures(db::CatalogDb& db, std::string_view id,
                                std::vector<std::string> returned,
                                const scan::KnownHashes* hashes) {
  BackInPlace back;
  Result<std::vector<db::RowAside>> aside = db::rows_aside_at(db, id, returned);
  // Unreadable now: the restore that follows meets the same failure and leaves them aside.
  if (!aside) {
    back.returned = std::move(returned);
    return back;
  }
  std::unordered_map<std::string, const db::RowContent*> by_path;
  for (const db::RowAside& row : *aside) by_path[row.content.file_path] = &row.content;
  std::vector<db::RowContent> asked;
  for (const std::string& path : returned) {
    const auto row = by_path.find(path);
    if (row == by_path.end()) continue;
    if (back_as_recorded(*row->second)) {
      back.as_recorded.insert(path);
    } else {
      asked.push_back(*row->second);
    }
  }
  const std::vector<bool> in_place = scan::pictures_back_in_place(db, asked, hashes);
  std::unordered_set<std::string> replaced;
  std::vector<std::string> waiting;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (in_place[i]) continue;
    replaced.insert(asked[i].file_path);
    waiting.push_back(asked[i].file_path);
  }
  if (waiting.empty()) {
    back.returned = std::move(returned);
    return back;
  }
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // Should they stay aside under the manifest instead, they are never put onto the other
  // pictures all the same, and marking the manifest undone forgets them.
  (void)db::wait_for_pictures(db, id, waiting, now);
  std::erase_if(returned, [&](const std::string& path) { return replaced.contains(path); });
  back.returned = std::move(returned);
  return back;
}

}  // namespace

scan::KnownHashes hashes_to_return(const std::vector<AppliedOp>& operations,
                                   const std::vector<std::string>& aside) {
  // Few files at a time, beside whatever else runs: two readers.
  constexpr unsigned kReaders = 2;
  const std::unordered_set<std::string_view> waiting(aside.begin(), aside.end());
  std::vector<std::string> paths;
  for (const AppliedOp& op : operations) {
    if (waiting.contains(op.from_path)) paths.push_back(op.from_path);
  }
  return scan::read_hashes_ahead(paths, kReaders);
}

ReturnedRows returned_rows(db::CatalogDb& db, std::string_view id,
                           const std::vector<AppliedOp>& operations,
                           const std::filesystem::path& thumbs_dir,
                           const scan::KnownHashes* hashes) {
  std::vector<std::string> returned;
  returned.reserve(operations.size());
  for (const AppliedOp& op : operations) returned.push_back(op.from_path);
  BackInPlace back = onto_their_pictures(db, id, std::move(returned), hashes);
  returned = std::move(back.returned);
  ReturnedRows rows;
  Result<std::vector<std::string>> restored =
      db::restore_archived_media_paths(db, id, returned, db::face_preview_dir(thumbs_dir));
  if (!restored) {
    // The rows wait aside for the next attempt; their files are not indexed meanwhile,
    // or they would come back as new items.
    Result<std::vector<std::string>> aside = db::paths_set_aside(db, id);
    const std::unordered_set<std::string_view> still_aside =
        aside ? std::unordered_set<std::string_view>(aside->begin(), aside->end())
              : std::unordered_set<std::string_view>();
    for (const std::string& path : returned) {
      if (!aside || still_aside.contains(path)) rows.left.left_aside.push_back(path);
    }
    rows.left.failure = std::move(restored.error());
  }
  std::vector<std::pair<std::string, std::string>> moved_back;
  for (auto op = operations.rbegin(); op != operations.rend(); ++op) {
    if (op->action == kMoveAction) moved_back.emplace_back(op->to_path, op->from_path);
  }
  // A move out of the library set its row aside, so its undo finds none to move back.
  if (Status followed = move_rows_along(db, moved_back, thumbs_dir); !followed) {
    // The row stays at the file's other place; the next scan carries it to the file.
    if (!rows.left.failure) rows.left.failure = std::move(followed.error());
  }
  const std::unordered_set<std::string_view> waiting(rows.left.left_aside.begin(),
                                                     rows.left.left_aside.end());
  const std::unordered_set<std::string_view> came_back =
      restored ? std::unordered_set<std::string_view>(restored->begin(), restored->end())
               : std::unordered_set<std::string_view>();
  for (const AppliedOp& op : operations) {
    const bool its_row_back = came_back.contains(op.from_path);
    const bool current = its_row_back && back.as_recorded.contains(op.from_path);
    if (!waiting.contains(op.from_path) && !current &&
        (op.action == kArchiveAction || its_row_back)) {
      rows.to_index.push_back(op.from_path);
    }
  }
  return rows;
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
  if (Status moved = move_rows_along(db_, moves_within_library(operations, *roots), thumbs_dir_);
      !moved) {
    return moved;
  }
  return db::save_operation_manifest(db_, id, text);
}

Result<std::vector<std::string>> CatalogOperationStore::paths_set_aside(std::string_view id) {
  return db::paths_set_aside(db_, id);
}

TakenBack CatalogOperationStore::take_back(std::string_view id,
                                           const std::vector<AppliedOp>& operations) {
  ReturnedRows rows = returned_rows(db_, id, operations, thumbs_dir_);
  for (const std::string& path : rows.to_index) {
    // A failure leaves the file to the next scan.
    (void)scan::index_media_file(db_, path, thumbs_dir_);
  }
  return std::move(rows.left);
}

Result<std::optional<std::pair<std::string, std::string>>> CatalogOperationStore::newest_undoable() {
  return db::latest_undoable_manifest(db_);
}

Result<std::vector<std::pair<std::string, std::string>>> CatalogOperationStore::partly_undone() {
  return db::partly_undone_manifests(db_);
}

Status CatalogOperationStore::mark_undone(std::string_view id,
                                          const std::vector<std::string>& returned) {
  if (Status marked = db::mark_manifest_undone(db_, id); !marked) return marked;
  return db::drop_archived_media(db_, id, face_preview_dir_, returned);
}

}  // namespace sorvi::organise
