#pragma once
// Rows set aside: where a media row waits, with everything the user gave it, while its
// file is in an archive folder. Archiving takes the row out of media_items, so no
// library view, count or search can see it, and undo puts it back under the same id.
//
// What is set aside for a media row, under one archive id (a manifest's id, or the
// token of an archive run still in progress):
// - the row itself (archived_media_items), tags (archived_tags), faces
//   (archived_face_instances) and manual person links (archived_media_people): copies
//   of every column, so that a column added to the library later is kept too;
// - the memory buckets whose chosen cover it is (archived_memory_covers).
// A person's cover keeps pointing at the id and shows again once the row is back.
// The faces' preview files stay where they are, for the faces to find them again.
//
// Ids of rows set aside are never handed out to new media rows or faces
// (kNewMediaIdSql, kNewFaceIdSql), so that the id is still free when the row comes back.
//
// Each function takes the CatalogDb's lock and runs in one transaction; preview files
// are removed after the lock is released. Failures are the database's errors.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// The id a new media row or face must take (NULL lets SQLite choose as usual): one past
// the highest id set aside whenever that lies above every id in use. Two index look-ups
// per insert.
inline constexpr std::string_view kNewMediaIdSql =
    "(SELECT MAX(id) + 1 FROM archived_media_items WHERE id > (SELECT COALESCE(MAX(id), 0) "
    "FROM media_items))";
inline constexpr std::string_view kNewFaceIdSql =
    "(SELECT MAX(id) + 1 FROM archived_face_instances WHERE id > (SELECT COALESCE(MAX(id), 0) "
    "FROM face_instances))";

// Creates the tables of rows set aside, and gives each the columns its library table
// has gained since (types only: every copy brings every value). Safe to repeat.
Status create_archived_media_tables(Connection& connection);

// Sets aside the rows of the given paths (compared exactly) under `archive_id`. Paths
// without a row are passed over. Returns the rows set aside.
Result<std::int64_t> set_media_aside(CatalogDb& db, std::string_view archive_id,
                                     const std::vector<std::string>& paths);

// The paths whose rows are set aside under `archive_id`.
Result<std::vector<std::string>> paths_set_aside(CatalogDb& db, std::string_view archive_id);

// Files that went into an archive under `archive_id`: for each path, a row set aside
// earlier under an id no stored manifest has (a run that set its rows aside before
// moving the files, or one that died) now belongs to `archive_id`; a row still in the
// library (one nobody set aside, or one a scan made while the file was on its way) is
// set aside, or dropped when an earlier row of the path was set aside already.
Status claim_archived_media(CatalogDb& db, std::string_view archive_id,
                            const std::vector<std::string>& paths,
                            const std::filesystem::path& face_preview_dir);

// Puts the row set aside under `archive_id` for `path` back into the library with its
// id, tags, faces, person links and memory covers. A row that took the path meanwhile
// stands for the same file indexed afresh (the caller has made sure the file there is
// the row's picture): it gives the row what it holds of the user's and goes
// (db::merge_row_into), its unnamed faces' preview files with it. A
// face keeps its person only while that person exists; a memory cover comes back only
// where no other cover was chosen since. Returns the id put back, or none when nothing
// is set aside for the path. Fails with "media id {id} is taken" when another row has
// the id (nothing changes then).
Result<std::optional<std::int64_t>> restore_archived_media(
    CatalogDb& db, std::string_view archive_id, std::string_view path,
    const std::filesystem::path& face_preview_dir);

// The same for each of `paths`, in one transaction, but for a path whose row's id
// another row holds now: that row stays set aside. The paths whose rows came back, in
// the given order.
Result<std::vector<std::string>> restore_archived_media_paths(
    CatalogDb& db, std::string_view archive_id, const std::vector<std::string>& paths,
    const std::filesystem::path& face_preview_dir);

// Puts back the rows set aside under `archive_id`, the first `max_rows` of them in the
// order they were set aside; the number put back. Stops at the first failure, leaving
// the rest set aside.
Result<std::int64_t> restore_all_archived_media(
    CatalogDb& db, std::string_view archive_id, const std::filesystem::path& face_preview_dir,
    std::int64_t max_rows = std::numeric_limits<std::int64_t>::max());

// The archive ids with rows set aside that no stored manifest has, oldest first.
Result<std::vector<std::string>> unclaimed_archive_ids(CatalogDb& db);

// Forgets everything set aside under `archive_id` but the rows of the paths in `keep`,
// and removes the forgotten faces' preview files inside `face_preview_dir`.
Status drop_archived_media(CatalogDb& db, std::string_view archive_id,
                           const std::filesystem::path& face_preview_dir,
                           const std::vector<std::string>& keep = {});

}  // namespace sorvi::db
