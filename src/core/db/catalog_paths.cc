#include "core/db/catalog_paths.h"

#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Status for_each_media_row_below(CatalogDb& db, std::string_view folder,
                                const std::function<void(std::span<const PathRow>)>& visit) {
  std::string below(folder);
  if (!below.ends_with('/')) below += '/';
  // The texts that begin with "folder/" are exactly those from "folder/" up to, not
  // including, "folder0" ("0" follows "/"): a range the index serves. Each page starts
  // after the last path of the one before.
  std::string beyond = below;
  beyond.back() = '0';
  std::string after = below;
  bool first = true;
  for (;;) {
    Result<std::vector<PathRow>> page = [&]() -> Result<std::vector<PathRow>> {
      auto connection = db.lock();
      Result<Statement> select = connection->query(
          first ? "SELECT id, file_path, file_device FROM media_items WHERE file_path >= ?1 AND "
                  "file_path < ?2 ORDER BY file_path LIMIT ?3"
                : "SELECT id, file_path, file_device FROM media_items WHERE file_path > ?1 AND "
                  "file_path < ?2 ORDER BY file_path LIMIT ?3",
          after, beyond, static_cast<std::int64_t>(kPathRowsPerPage));
      if (!select) return fail(std::move(select.error()));
      return collect_rows(*select, [](const Statement& row) {
        PathRow read;
        ColumnReader columns(row);
        columns.read(read.id, &Statement::column_int);
        columns.read(read.file_path, &Statement::column_text);
        columns.read(read.file_device, &Statement::column_optional_int);
        return columns.finish(std::move(read));
      });
    }();
    if (!page) return fail(std::move(page.error()));
    if (page->empty()) return {};
    visit(*page);
    if (page->size() < kPathRowsPerPage) return {};
    after = std::move(page->back().file_path);
    first = false;
  }
}

Result<std::vector<std::string>> uncatalogued_paths(CatalogDb& db,
                                                    const std::vector<std::string>& paths) {
  std::vector<std::string> unknown;
  auto connection = db.lock();
  for (const std::string& path : paths) {
    Result<Statement> select =
        connection->query("SELECT 1 FROM media_items WHERE file_path = ?1", path);
    if (!select) return fail(std::move(select.error()));
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) unknown.push_back(path);
  }
  return unknown;
}

}  // namespace sorvi::db
