#pragma once
// The image-text embeddings of media items, and the ranking of free-text search.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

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

}  // namespace sorvi::db
