#pragma once
// Thumbnail files that follow their rows: a thumbnail is named after its file's path, so
// a row taken to a new path (a rename the watcher saw, or a row carried to the file
// holding its content) takes the thumbnail under the new name, and the unchanged file
// need not be read again. Internal to the scan. Safe from any thread; takes the
// CatalogDb's lock only to forget a thumbnail.

#include <string_view>

#include "core/db/catalog_db.h"
#include "core/db/media_moves.h"

namespace sorvi::scan {

// Renames the thumbnail file `move.from` to `move.to`, which the row `move.id` already
// names. A file that cannot be renamed (gone from the thumbnails folder, say) is
// forgotten by the row, so that indexing makes the thumbnail again; when even that
// fails, "sorvi: {what}: thumbnail: {error}" goes to standard error.
void rename_thumbnail_file(db::CatalogDb& db, const db::ThumbnailMove& move,
                           std::string_view what);

}  // namespace sorvi::scan
