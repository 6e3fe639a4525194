/*
 * Writes and reads the rows of memory_bucket_covers, at most one for a bucket. Setting a cover is
 * one statement under a lock held just for that call. The batch read fills its answer with none
 * for the requested ids first, then overwrites the entries for which the table has a row, chunk by
 * chunk.
 */
#include "core/db/memory_covers.h"

#include <fmt/format.h>

#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Status memory_bucket_set_cover(CatalogDb& db, std::string_view bucket_id,
                               std::optional<std::int64_t> cover_media_id) {
  if (!cover_media_id) {
    return db.lock()->execute("DELETE FROM memory_bucket_covers WHERE bucket_id = ?1", bucket_id);
  }
  // ON CONFLICT(bucket_id) needs a unique index or primary key on that column; without one SQLite
  // refuses the statement.
  return db.lock()->execute(
      "INSERT INTO memory_bucket_covers (bucket_id, cover_media_id) VALUES (?1, ?2) ON "
      "CONFLICT(bucket_id) DO UPDATE SET cover_media_id = excluded.cover_media_id",
      bucket_id, *cover_media_id);
}

Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch(
    CatalogDb& db, const std::vector<std::string>& bucket_ids) {
  std::map<std::string, std::optional<std::int64_t>> covers;
  // A bucket without a row gets its entry only here; emplace passes over a repeated id.
  for (const std::string& id : bucket_ids) covers.emplace(id, std::nullopt);
  if (covers.empty()) return covers;
  const std::vector<std::string> ids = distinct_sorted(bucket_ids);
  // One hold of the lock spans the chunks, so no other holder changes covers between them.
  auto connection = db.lock();
  for (std::span<const std::string> chunk : chunks_of(ids)) {
    Result<Statement> select = prepare_with_list(
        *connection,
        fmt::format("SELECT bucket_id, cover_media_id FROM memory_bucket_covers WHERE bucket_id "
                    "IN ({})",
                    placeholders(chunk.size())),
        chunk);
    if (!select) return fail(std::move(select.error()));
    using Row = std::pair<std::string, std::optional<std::int64_t>>;
    Result<std::vector<Row>> rows = collect_rows(*select, [](const Statement& row) -> Result<Row> {
      Row value;
      ColumnReader r(row);
      r.read(value.first, &Statement::column_text);
      r.read(value.second, &Statement::column_optional_int);
      return r.finish(std::move(value));
    });
    if (!rows) return fail(std::move(rows.error()));
    for (auto& [bucket, cover] : *rows) covers[bucket] = cover;
  }
  return covers;
}

}  // namespace sorvi::db
