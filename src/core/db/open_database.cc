#include "core/db/open_database.h"

#include <utility>

#include "core/db/schema.h"

namespace sorvi::db {

Result<CatalogDb> open_database(const std::filesystem::path& path) {
  Result<Connection> connection = open_catalog_connection(path);
  if (!connection) return fail(std::move(connection.error()));
  if (Status migrated = migrate_schema(*connection); !migrated) {
    return fail(std::move(migrated.error()));
  }
  refresh_statistics(*connection);
  return CatalogDb(std::move(*connection));
}

}  // namespace sorvi::db
