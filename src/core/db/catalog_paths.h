#pragma once
// Which file paths the catalogue knows: the file operations move, copy and archive
// only files that have a media row; a scan looks for rows whose files are gone.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// The paths (compared byte for byte with file_path) that no media row has, in the
// given order, under one hold of the catalogue's lock.
Result<std::vector<std::string>> uncatalogued_paths(CatalogDb& db,
                                                    const std::vector<std::string>& paths);

// The id and file_path of every row below `folder`: its path is the folder's text, a
// separator (one trailing separator of the folder's text serves) and more. In path
// order, from the index on file_path.
Result<std::vector<std::pair<std::int64_t, std::string>>> media_paths_below(
    CatalogDb& db, std::string_view folder);

}  // namespace sorvi::db
