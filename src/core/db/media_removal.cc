/*
 * Deletes media rows by id, and then the face preview files that no face names any longer.
 * remove_media_rows does the database part under the lock in one transaction and hands back the
 * preview paths; delete_media_items touches the files after the commit, so a failed transaction
 * costs no file. delete_media_items_found first filters its rows by id and path, then goes the
 * same way.
 */
#include "core/db/media_removal.h"

#include <iterator>
#include <vector>

#include "core/db/face_previews.h"

namespace sorvi::db {

Result<RemovedRows> remove_media_rows(CatalogDb& db, std::span<const std::int64_t> ids) {
  RemovedRows removed;
  if (ids.empty()) return removed;
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const std::int64_t id : ids) {
    // Read before the deletes: the faces go with the media row, and their record of these paths
    // with them.
    Result<std::vector<std::string>> previews = face_preview_paths(*connection, id);
    if (!previews) return fail(std::move(previews.error()));
    removed.previews.insert(removed.previews.end(), std::make_move_iterator(previews->begin()),
                            std::make_move_iterator(previews->end()));
    // Tags first: their reference to the row has no delete action.
    if (Status done = connection->execute("DELETE FROM tags WHERE media_id = ?1", id); !done) {
      return fail(std::move(done.error()));
    }
    if (Status done = connection->execute("DELETE FROM media_items WHERE id = ?1", id); !done) {
      return fail(std::move(done.error()));
    }
    // Read right after this DELETE, since changes() reports on the latest one. An id without a row
    // or given twice adds 0: ids 5, 5 and 9, with no row 9, count 1.
    removed.count += connection->changes();
  }
  // A preview another face still names (one set aside among them) stays.
  Result<std::vector<std::string>> unnamed =
      previews_no_face_names(*connection, std::move(removed.previews));
  if (!unnamed) return fail(std::move(unnamed.error()));
  removed.previews = std::move(*unnamed);
  if (Status committed = transaction->commit(); !committed) {
    return fail(std::move(committed.error()));
  }
  return removed;
}

Result<std::int64_t> delete_media_items(CatalogDb& db, std::span<const std::int64_t> ids,
                                        const std::filesystem::path& face_preview_dir) {
  Result<RemovedRows> removed = remove_media_rows(db, ids);
  if (!removed) return fail(std::move(removed.error()));
  remove_face_previews(removed->previews, face_preview_dir);
  return removed->count;
}

Result<std::int64_t> delete_media_items_found(CatalogDb& db, std::span<const FoundRow> rows,
                                              const std::filesystem::path& face_preview_dir) {
  std::vector<std::int64_t> still_there;
  {
    // The block lets the lock go before delete_media_items takes it again.
    auto connection = db.lock();
    for (const FoundRow& row : rows) {
      Result<Statement> select = connection->query(
          "SELECT 1 FROM media_items WHERE id = ?1 AND file_path = ?2", row.id, row.file_path);
      if (!select) return fail(std::move(select.error()));
      Result<bool> found = select->step();
      if (!found) return fail(std::move(found.error()));
      if (*found) still_there.push_back(row.id);
    }
  }
  return delete_media_items(db, still_there, face_preview_dir);
}

}  // namespace sorvi::db
