#include "core/db/media_tiles.h"

#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Result<std::vector<MediaTile>> list_media_tiles(CatalogDb& db,
                                                const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return std::vector<MediaTile>();
  // One statement for the whole list, its ids looked up in ascending order: the rows
  // come in the order they lie in the table.
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT id, file_path, data_file(thumbnail_path), media_type, width, height "
      "FROM media_items WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY id",
      json_id_array(distinct_sorted(ids)));
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) -> Result<MediaTile> {
    MediaTile item;
    ColumnReader r(row);
    r.read(item.id, &Statement::column_int);
    r.read(item.file_path, &Statement::column_text);
    r.read(item.thumbnail_path, &Statement::column_optional_text);
    r.read(item.media_type, &Statement::column_text);
    r.read(item.width, &Statement::column_optional_int32);
    r.read(item.height, &Statement::column_optional_int32);
    return r.finish(std::move(item));
  });
}

}  // namespace sorvi::db
