#pragma once
// The preview pictures of detected faces: files that face indexing writes into the
// face-preview folder and whose paths the face rows keep. Deleting a media row deletes
// its face rows through the schema but not their files; these functions remove the
// files.
//
// A face row records its preview's path relative to the data folder
// ("thumbs/face_previews/17.jpg"), so that a data folder copied or restored elsewhere
// keeps its face pictures; rows written before that record the whole path, which is
// read as it stands.
//
// Only files inside the face-preview folder are ever removed: a path in the catalogue
// must not be enough to delete any file on disk, so a stored path elsewhere (or one
// that climbs out with "..") is left alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// The face-preview folder's name inside the thumbnails folder.
inline constexpr std::string_view kFacePreviewFolder = "face_previews";

// The face-preview folder inside the data folder, as face rows record it.
inline constexpr std::string_view kFacePreviewFolderInData = "thumbs/face_previews";

// thumbs_dir / kFacePreviewFolder.
std::filesystem::path face_preview_dir(const std::filesystem::path& thumbs_dir);

// The path a face row records for the preview file `file_name` of the face-preview
// folder: kFacePreviewFolderInData, "/", the name.
std::string stored_face_preview_path(std::string_view file_name);

// The file a face row's recorded preview path names, the face-preview folder being
// `face_preview_dir` (<data>/thumbs/face_previews): a path relative to the data folder
// names a file of that folder; a whole path, as rows written before record, names what
// it names. None for a relative path that names no file of the face-preview folder.
std::optional<std::filesystem::path> face_preview_file(
    std::string_view stored, const std::filesystem::path& face_preview_dir);

// The preview paths recorded for the media item's faces, in row order.
Result<std::vector<std::string>> face_preview_paths(CatalogDb& db, std::int64_t media_item_id);
// The same on a connection already held (inside the caller's transaction).
Result<std::vector<std::string>> face_preview_paths(Connection& connection,
                                                    std::int64_t media_item_id);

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

// Removes each listed file (as face rows record it, face_preview_file) that lies inside
// `face_preview_dir` (a file, never a folder), passing over every one that cannot be
// removed and every path elsewhere.
void remove_face_previews(const std::vector<std::string>& paths,
                          const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
