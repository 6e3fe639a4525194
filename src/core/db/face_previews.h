#pragma once
// The preview pictures of detected faces: files that face indexing writes and whose
// paths the face rows keep. Deleting a media row deletes its face rows through the
// schema but not their files; these functions remove the files.

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// The preview paths recorded for the media item's faces, in row order.
Result<std::vector<std::string>> face_preview_paths(CatalogDb& db, std::int64_t media_item_id);

// Removes from disk every preview file recorded for the media item's faces; the rows
// stay. The catalogue's lock is released before any file is touched. A file that
// cannot be removed is passed over; only the database's error of reading the paths
// fails the call, and then no file is touched.
Status delete_face_preview_files(CatalogDb& db, std::int64_t media_item_id);

// Removes each file (never a folder), passing over every one that cannot be removed.
void remove_files_quietly(const std::vector<std::string>& paths);

}  // namespace sorvi::db
