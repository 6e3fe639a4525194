/*
 * Counts the media rows that hold a read_failure, then reads the first of them in path order, both
 * under one lock so that no other holder of it can change the rows between the total and the list.
 */
#include "core/db/read_failures.h"

#include <algorithm>

namespace sorvi::db {

Result<UnreadableFiles> list_read_failures(CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  UnreadableFiles found;
  // INDEXED BY makes SQLite refuse the statement when the named index cannot serve it, rather than
  // fall back to a scan of the table.
  Result<Statement> count = connection->prepare(
      "SELECT COUNT(*) FROM media_items INDEXED BY idx_media_read_failure "
      "WHERE read_failure IS NOT NULL");
  if (!count) return fail(std::move(count.error()));
  Result<bool> counted = count->step();
  if (!counted) return fail(std::move(counted.error()));
  Result<std::int64_t> total = count->column_int(0);
  if (!total) return fail(std::move(total.error()));
  found.total = *total;

  Result<Statement> rows = connection->prepare(
      "SELECT id, file_path, read_failure FROM media_items INDEXED BY idx_media_read_failure "
      "WHERE read_failure IS NOT NULL ORDER BY file_path LIMIT ?1");
  if (!rows) return fail(std::move(rows.error()));
  // SQLite takes a negative LIMIT as no limit, so -1 is bound as 0 and gives an empty list beside
  // the full total.
  if (Status bound = rows->bind(1, std::max<std::int64_t>(limit, 0)); !bound) {
    return fail(std::move(bound.error()));
  }
  for (;;) {
    Result<bool> row = rows->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    UnreadableFile file;
    Result<std::int64_t> id = rows->column_int(0);
    Result<std::string> path = rows->column_text(1);
    Result<std::string> reason = rows->column_text(2);
    if (!id) return fail(std::move(id.error()));
    if (!path) return fail(std::move(path.error()));
    if (!reason) return fail(std::move(reason.error()));
    found.files.push_back({*id, std::move(*path), std::move(*reason)});
  }
  return found;
}

}  // namespace sorvi::db
