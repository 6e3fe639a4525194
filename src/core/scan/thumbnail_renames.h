#pragma once
// Thumbnail files that follow their rows: a thumbnail is named after its file's path, so
// a row taken to a new path (a rename the watcher saw, a move a sort plan or its undo
// made, or a row carried to the file holding its content) takes the thumbnail under the
// new name, and the unchanged file need not be read again. Safe from any thread; takes
// the CatalogDb's lock only for the catalogue's statements.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/app_error.h"

#include "core/db_engine/catalog_db.h"
#include "core/db/media_moves.h"

namespace sorvi::scan {

// Renames the thumbnail file `move.from` to `move.to`, which the row `move.id` already
// names. A file that cannot be renamed (gone from the thumbnails folder, say) is
// forgotten by the row, so that indexing makes the thumbnail again; when even that
// fails, "sorvi: {what}: thumbnail: {error}" goes to standard error.
void rename_thumbnail_file(db::CatalogDb& db, const db::ThumbnailMove& move,
                           std::string_view what);

// Takes the rows of the file or folder `from` to `to` (db::move_media_rows), with
// everything on them, and their thumbnails (in `thumbs_dir`) along. Returns the rows
// moved; fails with the database's error, nothing moved then.
Result<std::int64_t> move_rows_with_thumbnails(db::CatalogDb& db, std::string_view from,
                                               std::string_view to,
                                               const std::filesystem::path& thumbs_dir);

// The same for the moves (from, to), one after the other, in one transaction
// (db::move_media_rows_along).
Result<std::int64_t> move_rows_with_thumbnails(
    db::CatalogDb& db, std::span<const std::pair<std::string, std::string>> moves,
    const std::filesystem::path& thumbs_dir);

}  // namespace sorvi::scan
