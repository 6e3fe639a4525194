/*
 * Adds, lists and removes rows of library_roots, each by a single statement run under the
 * catalogue's lock.
 */
#include "core/db/library_roots.h"

#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Status add_library_root(CatalogDb& db, std::string_view path) {
  return db.lock()->execute("INSERT OR IGNORE INTO library_roots (path) VALUES (?1)", path);
}

Result<std::vector<std::string>> list_library_roots(CatalogDb& db) {
  auto connection = db.lock();
  // Ordering by id gives the order of adding, as an ignored repeat leaves the first row's id
  // alone.
  Result<Statement> select = connection->query("SELECT path FROM library_roots ORDER BY id");
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

Result<std::int64_t> remove_library_root(CatalogDb& db, std::string_view path) {
  auto connection = db.lock();
  Status deleted = connection->execute("DELETE FROM library_roots WHERE path = ?1", path);
  if (!deleted) return fail(std::move(deleted.error()));
  // Read while the lock is still held, since another write on this connection would replace the
  // count.
  return connection->changes();
}

}  // namespace sorvi::db
