#pragma once
// Opening the catalogue with its schema: the connection the engine opens
// (open_catalog_connection, core/db_engine/catalog_db.h), brought to the schema this
// program reads and writes (schema.h).

#include <filesystem>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Opens the catalogue file as open_catalog_connection does, brings the schema to the
// current version (schema.h), waiting up to a minute while another process brings the
// same file up to date, and renews the query planner's statistics when the
// library has grown or shrunk twofold since they were taken (a failure there is passed
// over). Safe to call again on the same path after the file and its "-wal" and "-shm"
// companions were deleted: that makes a fresh catalogue. Shows and logs nothing. Fails
// as open_catalog_connection does, or with the database's error of the failing
// migration (the connection is then closed).
Result<CatalogDb> open_database(const std::filesystem::path& path);

}  // namespace sorvi::db
