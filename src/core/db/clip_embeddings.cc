/*
 * Stores embeddings as blobs, ranks them against a query by scanning them all, and logs which ones
 * changed. Blob length, 4 bytes per float, is how the readers pick out vectors of one dimension.
 * Triggers write the log, so set_clip_embedding does nothing for it. A copy in memory checks
 * clip_vector_changes_held for the numbers still there, then asks visit_changed_clip_embeddings
 * for what followed its own last number.
 */
#include "core/db/clip_embeddings.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/db_engine/embedding_blob.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Status set_clip_embedding(CatalogDb& db, std::int64_t media_item_id, std::span<const float> vector) {
  const std::string blob = encode_embedding(vector);
  // Blob binds the bytes as a blob: SQL's length(), which the readers below select by, counts
  // bytes for a blob but characters for text.
  return db.lock()->execute("UPDATE media_items SET clip_embedding = ?1 WHERE id = ?2", Blob{blob},
                            media_item_id);
}

Status visit_clip_embeddings(CatalogDb& db, std::size_t dimension, const EmbeddingVisitor& visit) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT id, clip_embedding FROM media_items WHERE clip_embedding IS NOT NULL AND "
      "length(clip_embedding) = ?1 ORDER BY id",
      static_cast<std::int64_t>(4 * dimension));
  if (!select) return fail(std::move(select.error()));
  for (;;) {
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    Result<std::pair<std::int64_t, std::string>> read = id_bytes_row(*select);
    if (!read) return fail(std::move(read.error()));
    // The bytes live in `read` for this turn of the loop only, so `visit` must copy what it keeps.
    if (read->second.size() == 4 * dimension) visit(read->first, read->second);
  }
}

Result<std::vector<std::int64_t>> rank_media_by_clip_embedding(CatalogDb& db,
                                                               std::span<const float> query,
                                                               std::size_t limit) {
  if (query.empty() || limit == 0) return std::vector<std::int64_t>();
  std::vector<std::pair<std::int64_t, double>> scored;
  const auto score = [&](std::int64_t id, std::string_view blob) {
    // Used without a test and indexed up to the query's size: this rests on visit_clip_embeddings
    // passing only blobs of 4 * query.size() bytes.
    const std::optional<std::vector<float>> stored = decode_embedding(blob);
    // Nothing is divided by the vectors' lengths: query (1, 2) and stored (3, 4) score 3 + 8 = 11.
    double sum = 0;
    for (std::size_t i = 0; i < query.size(); ++i) {
      sum += static_cast<double>(query[i]) * static_cast<double>((*stored)[i]);
    }
    scored.emplace_back(id, sum);
  };
  Status visited = visit_clip_embeddings(db, query.size(), score);
  if (!visited) return fail(std::move(visited.error()));
  // Rows arrive in id order and a stable sort keeps that for equal scores: ids 1, 2, 3 scoring
  // 0.2, 0.9, 0.9 with limit 2 give 2, 3.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i) ids.push_back(scored[i].first);
  return ids;
}

Status create_clip_vector_changes(Connection& connection) {
  // An id that changes is logged under both; a row's other columns never are. The log is
  // pruned once in every kPruneEvery entries, so that it costs one deletion of a stretch
  // of old entries, not one per change.
  constexpr std::int64_t kPruneEvery = 1024;
  // IS NOT treats NULL as a value, so setting or clearing an embedding is logged while rewriting
  // the same bytes is not. AUTOINCREMENT never reuses a pruned number, which a follower's last
  // number depends on. At seq 67584 (66 * 1024) entries up to 2048 go and 65536 stay.
  return connection.exec(fmt::format(R"sql(
CREATE TABLE IF NOT EXISTS clip_vector_changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  media_id INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS clip_vector_added AFTER INSERT ON media_items
  WHEN NEW.clip_embedding IS NOT NULL
  BEGIN INSERT INTO clip_vector_changes (media_id) VALUES (NEW.id); END;
CREATE TRIGGER IF NOT EXISTS clip_vector_changed AFTER UPDATE OF id, clip_embedding ON media_items
  WHEN NEW.id IS NOT OLD.id OR NEW.clip_embedding IS NOT OLD.clip_embedding
  BEGIN
    INSERT INTO clip_vector_changes (media_id) VALUES (OLD.id);
    INSERT INTO clip_vector_changes (media_id) SELECT NEW.id WHERE NEW.id IS NOT OLD.id;
  END;
CREATE TRIGGER IF NOT EXISTS clip_vector_removed AFTER DELETE ON media_items
  WHEN OLD.clip_embedding IS NOT NULL
  BEGIN INSERT INTO clip_vector_changes (media_id) VALUES (OLD.id); END;
CREATE TRIGGER IF NOT EXISTS clip_vector_changes_pruned AFTER INSERT ON clip_vector_changes
  WHEN NEW.seq % {0} = 0
  BEGIN DELETE FROM clip_vector_changes WHERE seq <= NEW.seq - {1}; END;
)sql",
                                     kPruneEvery, kKeptVectorChanges));
}

// A copy that followed the log up to n can catch up while first <= n + 1: with first at 2049, one
// at 2048 can, but one at 2000 has missed entries.
Result<std::optional<VectorChangeSpan>> clip_vector_changes_held(CatalogDb& db) {
  auto connection = db.lock();
  Result<Statement> select =
      connection->query("SELECT MIN(seq), MAX(seq) FROM clip_vector_changes");
  if (!select) return fail(std::move(select.error()));
  Result<bool> row = select->step();
  if (!row) return fail(std::move(row.error()));
  // MIN and MAX over an empty table still give one row, of NULLs.
  if (!*row || select->column_type(0) == Statement::Type::kNull) {
    return std::optional<VectorChangeSpan>();
  }
  Result<std::int64_t> first = select->column_int(0);
  if (!first) return fail(std::move(first.error()));
  Result<std::int64_t> last = select->column_int(1);
  if (!last) return fail(std::move(last.error()));
  return std::optional<VectorChangeSpan>(VectorChangeSpan{*first, *last});
}

Status visit_changed_clip_embeddings(CatalogDb& db, std::size_t dimension, std::int64_t since,
                                     const ChangedEmbeddingVisitor& visit) {
  auto connection = db.lock();
  // DISTINCT folds repeated changes of an id into one visit with its present state. The length
  // test stands in the join's ON: in a WHERE it would drop the ids that have no such vector now,
  // and the caller would never hear that they lost it.
  Result<Statement> select = connection->query(
      "SELECT changed.media_id, m.clip_embedding FROM (SELECT DISTINCT media_id FROM "
      "clip_vector_changes WHERE seq > ?1) AS changed LEFT JOIN media_items AS m ON m.id = "
      "changed.media_id AND m.clip_embedding IS NOT NULL AND length(m.clip_embedding) = ?2 "
      "ORDER BY changed.media_id",
      since, static_cast<std::int64_t>(4 * dimension));
  if (!select) return fail(std::move(select.error()));
  for (;;) {
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    Result<std::int64_t> id = select->column_int(0);
    if (!id) return fail(std::move(id.error()));
    if (select->column_type(1) == Statement::Type::kNull) {
      visit(*id, std::nullopt);
      continue;
    }
    Result<std::string> blob = select->column_blob(1);
    if (!blob) return fail(std::move(blob.error()));
    if (blob->size() == 4 * dimension) {
      // The view ends with `blob`, at the end of this turn.
      visit(*id, std::string_view(*blob));
    } else {
      visit(*id, std::nullopt);
    }
  }
}

}  // namespace sorvi::db
