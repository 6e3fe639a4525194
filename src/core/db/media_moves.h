#pragma once
// Media rows that follow their files on disk: a file or folder renamed or moved within
// the library takes its rows along, and one that is gone takes its rows away. The file
// watcher calls these when it sees a rename, or a path that no longer exists.
//
// A path covers the row of that exact path and every row below it as a folder (at a
// separator: "/photos/trip" covers "/photos/trip/a.jpg", not "/photos/trip2/a.jpg").
// Each function takes the CatalogDb's lock for its statements (not while it removes
// preview files) and fails with the database's error, changing no row then.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// Gives the rows covered by `from` the paths they have under `to`; the row of exactly
// `from` also takes the name of `to`. Everything else a row holds stays with it: tags,
// faces, people, protection, labels. Thumbnail paths are cleared, since thumbnails are
// named after the path: indexing the file again makes one under the new name. Rows
// already covered by `to` describe files the move replaced and are removed first, as
// delete_media_at_or_under does; when `from` covers no row, nothing changes (a file
// saved by renaming a temporary file over it keeps its row). All in one transaction.
// Returns the rows moved.
Result<std::int64_t> move_media_rows(CatalogDb& db, std::string_view from, std::string_view to,
                                     const std::filesystem::path& face_preview_dir);

// The ids of the rows covered by `path`.
Result<std::vector<std::int64_t>> media_ids_at_or_under(CatalogDb& db, std::string_view path);

// Removes the rows covered by `path`, but those of the ids in `keep`: their face preview
// files inside `face_preview_dir` (face_previews.h), then their tags and the rows,
// whose faces, people links and cover uses go with them, in one transaction. Returns
// the rows removed.
Result<std::int64_t> delete_media_at_or_under(CatalogDb& db, std::string_view path,
                                              const std::filesystem::path& face_preview_dir,
                                              std::span<const std::int64_t> keep = {});

}  // namespace sorvi::db
