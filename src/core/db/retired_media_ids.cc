/*
 * A delete trigger records the highest removed id in a one-row table, and an SQL expression for
 * inserts reads it back.
 */
#include "core/db/retired_media_ids.h"

#include <fmt/format.h>

#include "core/db/archived_media.h"

namespace sorvi::db {

Status create_retired_media_ids(Connection& connection) {
  Status table = connection.exec(
      "CREATE TABLE IF NOT EXISTS media_id_high_water (one INTEGER PRIMARY KEY CHECK (one = 1), "
      "last_id INTEGER NOT NULL)");
  if (!table) return table;
  // max() keeps the mark from falling: after deletes of 10 and then 4, last_id is still 10.
  return connection.exec(
      "CREATE TRIGGER IF NOT EXISTS media_id_retired AFTER DELETE ON media_items BEGIN "
      "INSERT INTO media_id_high_water (one, last_id) VALUES (1, OLD.id) "
      "ON CONFLICT(one) DO UPDATE SET last_id = max(last_id, excluded.last_id); END");
}

const std::string& new_media_id_sql() {
  // MAX skips NULL candidates. With 10 removed and 9 the highest in use, the second SELECT gives
  // 11; with 5 removed and 10 in use it gives no row.
  static const std::string sql = fmt::format(
      "(SELECT MAX(v) FROM (SELECT {} AS v UNION ALL SELECT last_id + 1 FROM media_id_high_water "
      "WHERE last_id >= (SELECT COALESCE(MAX(id), 0) FROM media_items)))",
      kNewMediaIdSql);
  return sql;
}

}  // namespace sorvi::db
