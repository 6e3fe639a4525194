#pragma once
// Which file paths the catalogue knows: the file operations move, copy and archive
// only files that have a media row; a scan looks for rows whose files are gone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The rows a caller walking many of them reads at once: a library holds a million rows,
// which are never all in memory together.
inline constexpr std::size_t kPathRowsPerPage = 4096;

// The rows of `ids` (no id twice) in the order of `ids`, under one hold of the catalogue's lock; ids
// without a row are passed over. Fails with the database's error.
Result<std::vector<PathRow>> read_path_rows(CatalogDb& db, std::span<const std::int64_t> ids);

}  // namespace sorvi::db
