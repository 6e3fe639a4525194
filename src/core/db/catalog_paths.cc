/*
 * Looks up media rows by id and by path. read_path_rows asks for all ids in one statement and
 * restores the caller's order in memory afterwards; uncatalogued_paths runs one lookup per path
 * and keeps those that find nothing.
 */
#include "core/db/catalog_paths.h"

#include <unordered_map>

#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Result<std::vector<PathRow>> read_path_rows(CatalogDb& db, std::span<const std::int64_t> ids) {
  if (ids.empty()) return {};
  // The lambda's end releases the lock, so the reordering below does not hold up other users of
  // the catalogue.
  Result<std::vector<PathRow>> rows = [&]() -> Result<std::vector<PathRow>> {
    auto connection = db.lock();
    Result<Statement> select = connection->query(
        "SELECT id, file_path, file_device FROM media_items "
        "WHERE id IN (SELECT value FROM json_each(?1))",
        json_id_array(ids));
    if (!select) return fail(std::move(select.error()));
    return collect_rows(*select, [](const Statement& row) {
      PathRow read;
      ColumnReader columns(row);
      columns.read(read.id, &Statement::column_int);
      columns.read(read.file_path, &Statement::column_text);
      columns.read(read.file_device, &Statement::column_optional_int);
      return columns.finish(std::move(read));
    });
  }();
  if (!rows) return rows;
  // The statement gives them in id order.
  std::unordered_map<std::int64_t, std::size_t> at;
  at.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) at.emplace((*rows)[i].id, i);
  std::vector<PathRow> ordered;
  ordered.reserve(rows->size());
  for (const std::int64_t id : ids) {
    const auto found = at.find(id);
    // For ids 7, 3, 9 with rows 3 and 7, `at` maps 3 to 0 and 7 to 1, and the result is 7, 3. The
    // move empties the row, which is why no id may come twice.
    if (found != at.end()) ordered.push_back(std::move((*rows)[found->second]));
  }
  return ordered;
}

Result<std::vector<std::string>> uncatalogued_paths(CatalogDb& db,
                                                    const std::vector<std::string>& paths) {
  std::vector<std::string> unknown;
  auto connection = db.lock();
  for (const std::string& path : paths) {
    Result<Statement> select =
        connection->query("SELECT 1 FROM media_items WHERE file_path = ?1", path);
    if (!select) return fail(std::move(select.error()));
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    // A path given twice and not found is listed twice.
    if (!*row) unknown.push_back(path);
  }
  return unknown;
}

}  // namespace sorvi::db
