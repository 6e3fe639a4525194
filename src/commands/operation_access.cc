/*
 * Serialises file operations and gives them the catalogue in short holds of its lock. An operation
 * first obtains a turn, made of a mutex for the threads of this process and a library turn for
 * other processes and scans. While it holds that turn, it works through a context that borrows a
 * store, and the store's calls go to the catalogue through with_catalog. Long lists of rows are
 * cut into batches, so the lock is free between them and a failure part-way leaves the earlier
 * batches done.
 */
#include "commands/operation_access.h"

#include <algorithm>

#include "commands/catalog_access.h"
#include "core/db/archived_media.h"
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/manifest_store.h"
#include "core/db/waiting_media.h"
#include "core/scan/shared_indexing.h"

namespace sorvi::commands {

namespace {

// A function-local static, so wait and try_now lock the same mutex whichever AppState they are
// given.
std::mutex& operations_of_this_process() {
  static std::mutex running;
  return running;
}

// The catalogue file, beside which the library's turns are kept.
std::filesystem::path catalogue_file(const AppState& state) {
  // Two locks are taken in order, the application's outer one and then the catalogue's own. Both
  // are temporary here, so neither is held while a turn is waited for.
  auto catalog = state.db->lock();
  // A poisoned lock leaves the path its data folder gives.
  if (!catalog) return state.data_dir / "sorvi.db";
  return (*catalog)->lock()->file_path();
}

}  // namespace

// Expects the process mutex to be locked already and takes the library's turn second. An error
// means the library's turn could not be asked for, while an empty optional means it was not free
// within `patience`. On both of these paths `in_process` is destroyed on return, which lets the
// next thread in. In a finished turn the library's part is declared last and so released first,
// before another thread of this process can enter.
Result<std::optional<OperationTurn>> OperationTurn::within(std::unique_lock<std::mutex> in_process,
                                                           const AppState& state,
                                                           std::chrono::milliseconds patience) {
  Result<std::optional<scan::LibraryTurn>> library =
      scan::LibraryTurn::for_operation(catalogue_file(state), patience);
  if (!library) return fail(std::move(library.error()));
  if (!*library) return std::optional<OperationTurn>();
  return std::optional<OperationTurn>(OperationTurn(std::move(in_process), std::move(**library)));
}

// The mutex is locked while the arguments are built, so time spent behind another thread does not
// count against kOperationPatience.
Result<OperationTurn> OperationTurn::wait(const AppState& state) {
  Result<std::optional<OperationTurn>> turn =
      within(std::unique_lock(operations_of_this_process()), state, kOperationPatience);
  if (!turn) return fail(std::move(turn.error()));
  if (!*turn) return fail(AppError(std::string(kLibraryBusyText)));
  return std::move(**turn);
}

Result<std::optional<OperationTurn>> OperationTurn::try_now(const AppState& state) {
  // With try_to_lock the constructor returns at once, so ownership has to be checked before the
  // lock is passed on. The empty `{}` below is a patience of zero milliseconds.
  std::unique_lock in_process(operations_of_this_process(), std::try_to_lock);
  if (!in_process.owns_lock()) return std::optional<OperationTurn>();
  return within(std::move(in_process), state, {});
}

Result<std::vector<std::string>> SharedOperationStore::uncatalogued(
    const std::vector<std::string>& paths) {
  return with_catalog(state_, [&](db::CatalogDb& db) -> Result<std::vector<std::string>> {
    Result<std::vector<std::string>> unknown =
        organise::CatalogOperationStore(db, state_.thumbs_dir).uncatalogued(paths);
    // Without a run to consider, or after a failure, the first answer stands. Otherwise the paths
    // that run set aside are taken out: unknown a, b and c with b set aside gives a and c. Both
    // lookups share one hold, so no other user of the lock changes rows between them.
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
  return with_catalog(state_,
                      [&](db::CatalogDb& db) { return db::has_operation_manifest(db, id); });
}

Result<bool> SharedOperationStore::is_undone(std::string_view id) {
  return with_catalog(state_, [&](db::CatalogDb& db) { return db::is_manifest_undone(db, id); });
}

Status SharedOperationStore::keep(std::string_view id, const std::vector<AppliedOp>& operations,
                                  std::string_view text) {
  // The roots are read once and used for both splits below, so files that left and files that
  // moved within the library are judged against the same folders.
  Result<std::vector<std::string>> roots =
      with_catalog(state_, [](db::CatalogDb& db) { return db::list_library_roots(db); });
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> leaving = organise::leaving_library(operations, *roots);
  const std::filesystem::path previews = db::face_preview_dir(state_.thumbs_dir);
  Status claimed = in_row_batches(state_, leaving,
                                  [&](db::CatalogDb& db, const std::vector<std::string>& batch) {
                                    return db::claim_archived_media(db, id, batch, previews);
                                  });
  if (!claimed) return claimed;
  const std::vector<std::pair<std::string, std::string>> moves =
      organise::moves_within_library(operations, *roots);
  // 250 moves take three holds: 0 to 99, 100 to 199 and 200 to 249. The min keeps the last end
  // inside the vector.
  for (std::size_t at = 0; at < moves.size(); at += kRowsPerHold) {
    const std::vector<std::pair<std::string, std::string>> batch(
        moves.begin() + static_cast<std::ptrdiff_t>(at),
        moves.begin() + static_cast<std::ptrdiff_t>(std::min(at + kRowsPerHold, moves.size())));
    Status moved = with_catalog(state_, [&](db::CatalogDb& db) {
      return organise::move_rows_along(db, batch, state_.thumbs_dir);
    });
    if (!moved) return moved;
  }
  // Stored last, after the claims and moves have succeeded, so an earlier failure returns with no
  // manifest saved by this call.
  return with_catalog(state_,
                      [&](db::CatalogDb& db) { return db::save_operation_manifest(db, id, text); });
}

Result<std::vector<std::string>> SharedOperationStore::paths_set_aside(std::string_view id) {
  return with_catalog(state_, [&](db::CatalogDb& db) { return db::paths_set_aside(db, id); });
}

// Does not stop at a failure: later batches are still tried, and the result carries the first
// failure along with the paths whose rows stayed aside.
organise::TakenBack SharedOperationStore::take_back(std::string_view id,
                                                    const std::vector<AppliedOp>& operations) {
  organise::TakenBack taken;
  std::vector<std::string> to_index;
  // Whether each file is still its row's picture is read before the lock is taken, for
  // the files not as their rows recorded them. Unread paths (a failure here) are hashed
  // under it, as a rare fallback.
  std::vector<std::string> aside;
  Result<std::vector<db::RowAside>> rows_aside =
      with_catalog(state_, [&](db::CatalogDb& db) { return db::rows_aside(db, id); });
  if (rows_aside) {
    for (const db::RowAside& row : *rows_aside) {
      // Rows whose files came back as recorded are left out, so `aside` names just the files that
      // need hashing.
      if (!organise::back_as_recorded(row.content)) aside.push_back(row.content.file_path);
    }
  }
  for (std::size_t at = 0; at < operations.size(); at += kRowsBackPerHold) {
    const std::vector<AppliedOp> batch(
        operations.begin() + static_cast<std::ptrdiff_t>(at),
        operations.begin() +
            static_cast<std::ptrdiff_t>(std::min(at + kRowsBackPerHold, operations.size())));
    // Hashed per batch and before with_catalog, so reading file contents does not keep the lock
    // from other calls.
    const scan::KnownHashes hashes = organise::hashes_to_return(batch, aside);
    Result<organise::ReturnedRows> rows =
        with_catalog(state_, [&](db::CatalogDb& db) -> Result<organise::ReturnedRows> {
          return organise::returned_rows(db, id, batch, state_.thumbs_dir, &hashes);
        });
    if (!rows) {
      // A poisoned lock: every row of the batch waits aside.
      for (const AppliedOp& op : batch) taken.left_aside.push_back(op.from_path);
      if (!taken.failure) taken.failure = std::move(rows.error());
      continue;
    }
    to_index.insert(to_index.end(), rows->to_index.begin(), rows->to_index.end());
    taken.left_aside.insert(taken.left_aside.end(), rows->left.left_aside.begin(),
                            rows->left.left_aside.end());
    // A batch can succeed as a call and still report rows it left aside. Its failure is kept only
    // if no earlier batch had one.
    if (!taken.failure && rows->left.failure) taken.failure = std::move(rows->left.failure);
  }
  // Read without the lock, written in short holds. A failure, or a poisoned lock, leaves
  // the file to the next scan.
  (void)scan::SharedIndexing(state_.db, std::move(to_index), state_.thumbs_dir).read_and_write();
  return taken;
}

Result<std::optional<std::pair<std::string, std::string>>> SharedOperationStore::newest_undoable() {
  return with_catalog(state_, [&](db::CatalogDb& db) { return db::latest_undoable_manifest(db); });
}

Result<std::vector<std::pair<std::string, std::string>>> SharedOperationStore::partly_undone() {
  return with_catalog(state_, [&](db::CatalogDb& db) { return db::partly_undone_manifests(db); });
}

Status SharedOperationStore::mark_undone(std::string_view id,
                                         const std::vector<std::string>& returned) {
  return with_catalog(state_, [&](db::CatalogDb& db) {
    return organise::CatalogOperationStore(db, state_.thumbs_dir).mark_undone(id, returned);
  });
}

organise::OperationContext operation_context(const AppState& state,
                                             organise::OperationStore& store) {
  // The store is held by reference, so it must outlive the returned context.
  return {*state.file_system, store, state.data_dir / "operation_journals",
          state.data_dir / "Sorvi_Archive", scan::DataFolder(state.data_dir)};
}

Status in_row_batches(
    const AppState& state, std::span<const std::string> paths,
    const std::function<Status(db::CatalogDb&, const std::vector<std::string>&)>& step) {
  // An empty span never enters the loop and succeeds without taking the lock.
  for (std::size_t at = 0; at < paths.size(); at += kRowsPerHold) {
    const std::span<const std::string> part =
        paths.subspan(at, std::min(kRowsPerHold, paths.size() - at));
    const std::vector<std::string> batch(part.begin(), part.end());
    // Batches finished before a failure are not rolled back here, so a caller must cope with a
    // list that is partly done.
    if (Status done = with_catalog(state, [&](db::CatalogDb& db) { return step(db, batch); });
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace sorvi::commands
