#pragma once
// Which file paths the catalogue knows: the file operations move, copy and archive
// only files that have a media row; a scan looks for rows whose files are gone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// The paths (compared byte for byte with file_path) that no media row has, in the
// given order, under one hold of the catalogue's lock.
Result<std::vector<std::string>> uncatalogued_paths(CatalogDb& db,
                                                    const std::vector<std::string>& paths);

// A row as the scan finds it under a library folder.
struct PathRow {
  std::int64_t id = 0;
  std::string file_path;
  std::optional<std::int64_t> file_device;  // file_devices.h
};

// Every row below `folder`: its path is the folder's text, a separator (one trailing
// separator of the folder's text serves) and more. In path order, from the index on
// file_path.
Result<std::vector<PathRow>> media_rows_below(CatalogDb& db, std::string_view folder);

}  // namespace sorvi::db
