#pragma once
// Removing media rows by id, with everything that hangs on them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// What removing rows did: how many went (an id without a row counts nothing), and the
// preview files of their faces that no face names any more, as face rows record them:
// for remove_face_previews once no lock is held.
struct RemovedRows {
  std::int64_t count = 0;
  std::vector<std::string> previews;
};

// Removes, in one transaction, the rows' tags and the rows, whose faces, manual person
// links and cover uses go with them: all rows or none. Touches no file: the previews of
// the faces that went are returned, so that a caller holding a lock removes them after
// letting it go, and a failure leaves every preview in place.
Result<RemovedRows> remove_media_rows(CatalogDb& db, std::span<const std::int64_t> ids);

// remove_media_rows, then the previews it returns that lie inside `face_preview_dir`
// (a file that cannot be removed is passed over): for a catalogue the caller has to
// itself. Returns the number of rows removed.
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
