#include "core/db/face_previews.h"

#include <unistd.h>

#include "core/db/row_readers.h"

namespace sorvi::db {

Result<std::vector<std::string>> face_preview_paths(CatalogDb& db, std::int64_t media_item_id) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT face_preview_path FROM face_instances WHERE media_item_id = ?1 AND "
      "face_preview_path IS NOT NULL",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

Status delete_face_preview_files(CatalogDb& db, std::int64_t media_item_id) {
  Result<std::vector<std::string>> paths = face_preview_paths(db, media_item_id);
  if (!paths) return fail(std::move(paths.error()));
  remove_files_quietly(*paths);
  return {};
}

void remove_files_quietly(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // A preview already gone, or one that cannot be removed, must not stop the removal
    // of the catalogue rows it belonged to. unlink() leaves a folder in its place alone.
    (void)::unlink(path.c_str());
  }
}

}  // namespace sorvi::db
