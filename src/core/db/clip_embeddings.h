#pragma once
// The image-text embeddings of media items, the ranking of free-text search, and the
// log of changes to the stored embeddings that lets a copy kept in memory follow them.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Stores the vector (packed before the lock is taken; an empty vector is stored as an
// empty blob, not NULL). An id with no row changes nothing.
Status set_clip_embedding(CatalogDb& db, std::int64_t media_item_id, std::span<const float> vector);

// The ids of the media whose stored vector has the query's dimension, by the plain dot
// product with the query (in double precision), highest first, equal scores in id
// order; at most `limit`. An empty query or a limit of 0 reads nothing.
Result<std::vector<std::int64_t>> rank_media_by_clip_embedding(CatalogDb& db,
                                                               std::span<const float> query,
                                                               std::size_t limit);

// Calls `visit` with the id and the blob of every stored vector of exactly `dimension`
// floats, in id order, under the catalogue's lock (`visit` must not use the
// catalogue). Fails with the database's error, for a stored embedding that is not a
// blob too; the rows visited before stay visited.
using EmbeddingVisitor = std::function<void(std::int64_t id, std::string_view blob)>;
Status visit_clip_embeddings(CatalogDb& db, std::size_t dimension, const EmbeddingVisitor& visit);

// The log of changes to the stored embeddings: every insert, update and delete of a media
// row that gives it an embedding, changes it or takes it away (an id changed included)
// appends the row's id with the next number, through triggers on media_items, so every
// connection's writes are logged (the jobs', `sorvi invoke`'s) in the transaction that
// makes them. The oldest entries go as it grows: kKeptVectorChanges at least are kept.
// Creates the table and its triggers; safe to repeat. On a connection nobody else uses
// yet (the schema's migration).
inline constexpr std::int64_t kKeptVectorChanges = 65536;
Status create_clip_vector_changes(Connection& connection);

// The numbers the log holds: none for an empty log.
struct VectorChangeSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
Result<std::optional<VectorChangeSpan>> clip_vector_changes_held(CatalogDb& db);

// Calls `visit` once for each media id the log names after number `since` (in id order),
// with its stored vector of exactly `dimension` floats, or none when it has none of that
// length now (the row gone, its embedding cleared or of another length). Fails with the
// database's error, for a stored embedding that is not a blob too; the ids visited before
// stay visited.
using ChangedEmbeddingVisitor =
    std::function<void(std::int64_t id, std::optional<std::string_view> blob)>;
Status visit_changed_clip_embeddings(CatalogDb& db, std::size_t dimension, std::int64_t since,
                                     const ChangedEmbeddingVisitor& visit);

}  // namespace sorvi::db
