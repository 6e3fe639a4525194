#pragma once
// Removing media rows by id, with everything that hangs on them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// Removes the face preview files of the rows' faces that lie inside `face_preview_dir`
// (a file that cannot be removed is passed over), then, in one transaction, the rows'
// tags and the rows, whose faces, manual person links and cover uses go with them: all
// rows or none. The catalogue's lock is released while preview files are removed.
// Returns the number of rows removed; an id without a row counts nothing.
Result<std::int64_t> delete_media_items(CatalogDb& db, std::span<const std::int64_t> ids,
                                        const std::filesystem::path& face_preview_dir);

// A row as it was found: its id and its path then.
struct FoundRow {
  std::int64_t id = 0;
  std::string file_path;
};

// The same for rows found earlier, but those no longer at the path they were found at
// (moved or renamed since, by the watcher for one), which are left alone.
Result<std::int64_t> delete_media_items_found(CatalogDb& db, std::span<const FoundRow> rows,
                                              const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
