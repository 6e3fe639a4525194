/*
 * Turns the preview paths kept in face rows into files on disk, and removes those files without
 * reaching outside the preview folder. Stored texts are read from the catalogue first, then
 * resolved against the folder, checked to lie below it and unlinked. When faces are deleted in a
 * transaction, the caller collects their paths before the rows go and filters them afterwards,
 * since a row still present counts as naming its preview.
 */
#include "core/db/face_previews.h"

#include <unistd.h>

#include <iterator>
#include <set>

#include <fmt/format.h>

#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// Whether `file` names something below `folder`, by the texts alone ("." and ".."
// resolved), so a stored path cannot climb out of the folder.
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // With the folder /d/thumbs/face_previews, the file /d/thumbs/face_previews/../a.jpg normalizes
  // to /d/thumbs/a.jpg and gives "../a.jpg", which is refused. The folder itself gives ".", and an
  // absolute path set against a relative one gives an empty result.
  const std::filesystem::path relative =
      file.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

}  // namespace

std::filesystem::path face_preview_dir(const std::filesystem::path& thumbs_dir) {
  return thumbs_dir / kFacePreviewFolder;
}

std::string stored_face_preview_path(std::string_view file_name) {
  return fmt::format("{}/{}", kFacePreviewFolderInData, file_name);
}

std::optional<std::filesystem::path> face_preview_file(
    std::string_view stored, const std::filesystem::path& face_preview_dir) {
  const std::filesystem::path path(stored);
  // A whole path comes back unchecked, so a caller that deletes must test where it lies.
  if (path.is_absolute()) return path;
  // Only "thumbs/face_previews/<name>": anything else, ".." included, names no preview.
  const std::filesystem::path relative =
      path.lexically_normal().lexically_relative(kFacePreviewFolderInData);
  // One part must remain: "thumbs/face_previews/17.jpg" leaves "17.jpg", while
  // "thumbs/face_previews/a/17.jpg" leaves two and is refused. "thumbs" alone leaves the single
  // part "..", hence the tests by name.
  if (relative.empty() || std::distance(relative.begin(), relative.end()) != 1 ||
      *relative.begin() == ".." || *relative.begin() == ".") {
    return std::nullopt;
  }
  return face_preview_dir / relative;
}

Result<std::vector<std::string>> face_preview_paths(Connection& connection,
                                                    std::int64_t media_item_id) {
  Result<Statement> select = connection.query(
      "SELECT face_preview_path FROM face_instances WHERE media_item_id = ?1 AND "
      "face_preview_path IS NOT NULL",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

Result<std::vector<std::string>> face_preview_paths(CatalogDb& db, std::int64_t media_item_id) {
  // The temporary lock lasts until the query's rows are collected into the result.
  return face_preview_paths(*db.lock(), media_item_id);
}

Status delete_face_preview_files(CatalogDb& db, std::int64_t media_item_id,
                                 const std::filesystem::path& face_preview_dir) {
  Result<std::vector<std::string>> paths = face_preview_paths(db, media_item_id);
  if (!paths) return fail(std::move(paths.error()));
  remove_face_previews(*paths, face_preview_dir);
  return {};
}

Result<std::vector<std::string>> previews_no_face_names(Connection& connection,
                                                        std::vector<std::string> paths) {
  // The chunks below are views into this list, so it must stay unchanged until both tables are
  // searched.
  paths = distinct_sorted(std::move(paths));
  std::set<std::string> named;
  // A preview named in either table is kept, so a face set aside still protects its file.
  for (std::string_view table : {"face_instances", "archived_face_instances"}) {
    for (std::span<const std::string> chunk : chunks_of(paths)) {
      Result<Statement> select = prepare_with_list(
          connection,
          fmt::format("SELECT face_preview_path FROM {} WHERE face_preview_path IN ({})", table,
                      placeholders(chunk.size())),
          chunk);
      if (!select) return fail(std::move(select.error()));
      Result<std::vector<std::string>> rows = collect_rows(*select, text_row);
      if (!rows) return fail(std::move(rows.error()));
      named.insert(rows->begin(), rows->end());
    }
  }
  std::erase_if(paths, [&](const std::string& path) { return named.contains(path); });
  return paths;
}

void remove_face_previews(const std::vector<std::string>& paths,
                          const std::filesystem::path& face_preview_dir) {
  for (const std::string& stored : paths) {
    const std::optional<std::filesystem::path> path = face_preview_file(stored, face_preview_dir);
    // This second check is what stops whole paths elsewhere, which face_preview_file lets through.
    if (!path || !is_inside(*path, face_preview_dir)) continue;
    // A preview already gone, or one that cannot be removed, must not stop the removal
    // of the catalogue rows it belonged to. unlink() leaves a folder in its place alone.
    (void)::unlink(path->c_str());
  }
}

}  // namespace sorvi::db
