#include "core/db/media_removal.h"

#include <vector>

#include "core/db/face_previews.h"

namespace sorvi::db {

Result<std::int64_t> delete_media_items(CatalogDb& db, std::span<const std::int64_t> ids,
                                        const std::filesystem::path& face_preview_dir) {
  if (ids.empty()) return 0;
  for (const std::int64_t id : ids) {
    if (Status removed = delete_face_preview_files(db, id, face_preview_dir); !removed) {
      return fail(std::move(removed.error()));
    }
  }
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  std::int64_t removed = 0;
  for (const std::int64_t id : ids) {
    // Tags first: their reference to the row has no delete action.
    if (Status done = connection->execute("DELETE FROM tags WHERE media_id = ?1", id); !done) {
      return fail(std::move(done.error()));
    }
    if (Status done = connection->execute("DELETE FROM media_items WHERE id = ?1", id); !done) {
      return fail(std::move(done.error()));
    }
    removed += connection->changes();
  }
  if (Status committed = transaction->commit(); !committed) {
    return fail(std::move(committed.error()));
  }
  return removed;
}

Result<std::int64_t> delete_media_items_found(CatalogDb& db, std::span<const FoundRow> rows,
                                              const std::filesystem::path& face_preview_dir) {
  std::vector<std::int64_t> still_there;
  {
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
