#include "core/db/clip_embeddings.h"

#include <algorithm>
#include <utility>

#include "core/db/embedding_blob.h"
#include "core/db/row_readers.h"

namespace sorvi::db {

Status set_clip_embedding(CatalogDb& db, std::int64_t media_item_id, std::span<const float> vector) {
  const std::string blob = encode_embedding(vector);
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
    if (read->second.size() == 4 * dimension) visit(read->first, read->second);
  }
}

Result<std::vector<std::int64_t>> rank_media_by_clip_embedding(CatalogDb& db,
                                                               std::span<const float> query,
                                                               std::size_t limit) {
  if (query.empty() || limit == 0) return std::vector<std::int64_t>();
  std::vector<std::pair<std::int64_t, double>> scored;
  const auto score = [&](std::int64_t id, std::string_view blob) {
    const std::optional<std::vector<float>> stored = decode_embedding(blob);
    double sum = 0;
    for (std::size_t i = 0; i < query.size(); ++i) {
      sum += static_cast<double>(query[i]) * static_cast<double>((*stored)[i]);
    }
    scored.emplace_back(id, sum);
  };
  Status visited = visit_clip_embeddings(db, query.size(), score);
  if (!visited) return fail(std::move(visited.error()));
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i) ids.push_back(scored[i].first);
  return ids;
}

}  // namespace sorvi::db
