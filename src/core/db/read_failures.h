#pragma once
// The files the catalogue holds but could not read: indexing keeps, in a row's
// read_failure, why its file's picture could not be read (media_store.h), until a
// later indexing reads it. The screens list them so that a user learns which files
// have no preview and why, instead of a bare count.

#include <cstdint>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/library_records.h"

namespace sorvi::db {

// How many rows hold a read failure, and the first `limit` of them in path order.
Result<UnreadableFiles> list_read_failures(CatalogDb& db, std::int64_t limit);

}  // namespace sorvi::db
