#pragma once
// The preview pictures of detected faces: files that face indexing writes into the
// face-preview folder and whose paths the face rows keep. Deleting a media row deletes
// its face rows through the schema but not their files; these functions remove the
// files.
//
// Only files inside the face-preview folder are ever removed: a path in the catalogue
// must not be enough to delete any file on disk, so a stored path elsewhere (or one
// that climbs out with "..") is left alone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// The face-preview folder's name inside the thumbnails folder.
inline constexpr std::string_view kFacePreviewFolder = "face_previews";

// thumbs_dir / kFacePreviewFolder.
std::filesystem::path face_preview_dir(const std::filesystem::path& thumbs_dir);

// The preview paths recorded for the media item's faces, in row order.
Result<std::vector<std::string>> face_preview_paths(CatalogDb& db, std::int64_t media_item_id);

// Removes from disk every preview file recorded for the media item's faces that lies
// inside `face_preview_dir`; the rows stay. The catalogue's lock is released before any
// file is touched. A file that cannot be removed is passed over; only the database's
// error of reading the paths fails the call, and then no file is touched.
Status delete_face_preview_files(CatalogDb& db, std::int64_t media_item_id,
                                 const std::filesystem::path& face_preview_dir);

// Of the listed preview paths, those no face row names, in the library or set aside
// (archived_media.h): the files that may go with the faces just deleted inside the
// caller's transaction. A preview is never removed from under another face.
Result<std::vector<std::string>> previews_no_face_names(Connection& connection,
                                                        std::vector<std::string> paths);

// Removes each listed file that lies inside `face_preview_dir` (a file, never a folder),
// passing over every one that cannot be removed and every path elsewhere.
void remove_face_previews(const std::vector<std::string>& paths,
                          const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
