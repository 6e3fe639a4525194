#pragma once
// Media rows that follow their files on disk: a file or folder renamed or moved within
// the library takes its rows along. The file watcher calls these when it sees a rename,
// and a plan's moves take their rows along with them.
//
// A path covers the row of that exact path and every row below it as a folder (at a
// separator: "/photos/trip" covers "/photos/trip/a.jpg", not "/photos/trip2/a.jpg").
// Each function takes the CatalogDb's lock for its statements (not while it removes
// preview files) and fails with the database's error, changing no row then.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// The name of the thumbnail that indexing makes of the file at `path`, whose row has
// `media_type`: thumbnails are named after the path.
using ThumbnailNamer =
    std::function<std::string(std::string_view path, std::string_view media_type)>;

// A thumbnail file to be renamed after its row, which already names `to`.
struct ThumbnailMove {
  std::int64_t id = 0;
  std::string from;
  std::string to;
};

struct MovedRows {
  std::int64_t moved = 0;
  std::vector<ThumbnailMove> thumbnails;  // in no particular order
};

// Gives the rows covered by `from` the paths they have under `to`; the row of exactly
// `from` also takes the name of `to`. Everything else a row holds stays with it: tags,
// faces, people, protection, labels, capture kind. A row whose thumbnail is the one
// `thumbnail_of` names for its old path takes the one it names for the new path, and
// its look follows (look_signatures.h), so that the unchanged file is not read again;
// the caller then renames each file listed in `thumbnails` and, where that fails,
// clears the row's thumbnail (forget_thumbnail, carried_rows.h). Any other thumbnail
// path is cleared (all of them without `thumbnail_of`): indexing the file again makes
// one under the new name. Rows still covered by `to` stand for files the move replaced
// and are removed first, with their tags, faces and face preview files (callers that
// must weigh them settle them before: scan/identity_settlement.h); when `from` covers
// no row, nothing changes (a file saved by renaming a temporary file over it keeps its
// row). All in one transaction.
Result<MovedRows> move_media_rows(CatalogDb& db, std::string_view from, std::string_view to,
                                  const std::filesystem::path& face_preview_dir,
                                  const ThumbnailNamer& thumbnail_of = {});

// The moves (from, to) one after the other, each as move_media_rows makes it and seeing
// the ones before, all in one transaction: the catalogue's side of many files moved at
// once, written and made durable once. The thumbnails listed are those of every move.
Result<MovedRows> move_media_rows_along(CatalogDb& db,
                                        std::span<const std::pair<std::string, std::string>> moves,
                                        const std::filesystem::path& face_preview_dir,
                                        const ThumbnailNamer& thumbnail_of = {});

// The ids of the rows covered by `path`.
Result<std::vector<std::int64_t>> media_ids_at_or_under(CatalogDb& db, std::string_view path);

}  // namespace sorvi::db
