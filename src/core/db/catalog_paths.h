#pragma once
// Which file paths the catalogue knows: the file operations move, copy and archive
// only files that have a media row; a scan looks for rows whose files are gone.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The rows read at once by for_each_media_row_below: a library holds a million rows,
// which are never all in memory together.
inline constexpr std::size_t kPathRowsPerPage = 4096;

// Hands every row below `folder` to `visit`, a page of at most kPathRowsPerPage rows at a
// time, in path order, from the index on file_path: a row's path is the folder's text, a
// separator (one trailing separator of the folder's text serves) and more. The lock is
// held only while a page is read, never while `visit` runs, so a row written meanwhile
// may be met at its old path and at its new one, or at neither. Fails with the database's
// error of reading a page; the pages visited before stay visited.
Status for_each_media_row_below(CatalogDb& db, std::string_view folder,
                                const std::function<void(std::span<const PathRow>)>& visit);

}  // namespace sorvi::db
