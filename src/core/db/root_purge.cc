/*
 * Finds the media rows whose file lies under a folder and passes their ids to remove_media_rows.
 * The match compares whole path components in memory, so ids_under_root reads the id and path of
 * each row in media_items and keeps those that path_is_under_root accepts. Its lock ends when it
 * returns, before the removal is called with the same CatalogDb.
 */
#include "core/db/root_purge.h"

#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// The components of a path: "/" first for an absolute path, then each name between
// separators, without empty and "." names.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into the characters of path, so they hold only while that text lives.
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) parts.push_back("/");
  std::size_t start = 0;
  // A separator at the end leaves start equal to the size, which gives one empty part that is
  // dropped: "/a//b/" becomes "/", "a", "b".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

Result<std::vector<std::int64_t>> ids_under_root(CatalogDb& db, std::string_view root) {
  auto connection = db.lock();
  Result<Statement> select = connection->query("SELECT id, file_path FROM media_items");
  if (!select) return fail(std::move(select.error()));
  Result<std::vector<std::pair<std::int64_t, std::string>>> rows =
      collect_rows(*select, [](const Statement& row) -> Result<std::pair<std::int64_t, std::string>> {
        std::pair<std::int64_t, std::string> value;
        ColumnReader r(row);
        r.read(value.first, &Statement::column_int);
        r.read(value.second, &Statement::column_text);
        return r.finish(std::move(value));
      });
  if (!rows) return fail(std::move(rows.error()));
  std::vector<std::int64_t> ids;
  for (const auto& [id, path] : *rows) {
    if (path_is_under_root(path, root)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

bool path_is_under_root(std::string_view file_path, std::string_view root) {
  const std::vector<std::string_view> root_parts = components(root);
  const std::vector<std::string_view> path_parts = components(file_path);
  // A path with fewer components cannot lie under the root, and this check keeps path_parts[i] in
  // range below.
  if (path_parts.size() < root_parts.size()) return false;
  for (std::size_t i = 0; i < root_parts.size(); ++i) {
    if (path_parts[i] != root_parts[i]) return false;
  }
  return true;
}

Result<RemovedRows> purge_media_under_root(CatalogDb& db, std::string_view root) {
  const std::string_view trimmed_root = trim(root);
  if (trimmed_root.empty()) return fail("refusing to purge a blank library root");
  Result<std::vector<std::int64_t>> ids = ids_under_root(db, trimmed_root);
  if (!ids) return fail(std::move(ids.error()));
  return remove_media_rows(db, *ids);
}

}  // namespace sorvi::db
