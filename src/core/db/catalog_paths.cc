#include "core/db/catalog_paths.h"

namespace sorvi::db {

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
    if (!*row) unknown.push_back(path);
  }
  return unknown;
}

}  // namespace sorvi::db
