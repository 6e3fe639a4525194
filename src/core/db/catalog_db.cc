#include "core/db/catalog_db.h"

#include <system_error>

namespace sorvi::db {

Result<CatalogDb> open_database(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return fail("db path has no parent");
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return fail(AppError::from_error_code(error));

  Result<Connection> connection = Connection::open(path);
  if (!connection) return fail(std::move(connection.error()));
  // WAL mode stays in the file, but foreign_keys lasts only as long as the connection, so it is
  // set at each open.
  if (Status pragmas = connection->exec("PRAGMA journal_mode=WAL;PRAGMA foreign_keys=ON;"); !pragmas) {
    return fail(std::move(pragmas.error()));
  }
  return CatalogDb(std::move(*connection));
}

}  // namespace sorvi::db
