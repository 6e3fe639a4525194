#pragma once
// Which file paths the catalogue knows: the file operations move, copy and archive
// only files that have a media row.

#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// The paths (compared byte for byte with file_path) that no media row has, in the
// given order, under one hold of the catalogue's lock.
Result<std::vector<std::string>> uncatalogued_paths(CatalogDb& db,
                                                    const std::vector<std::string>& paths);

}  // namespace sorvi::db
