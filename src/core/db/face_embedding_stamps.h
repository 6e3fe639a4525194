#pragma once
// The stamps of the faces' embeddings, and the index of what the people overview's
// tiles read.
//
// face_instances.embedding_stamp changes whenever a face's embedding does, through
// triggers, so every connection's writes are stamped (the jobs', `sorvi invoke`'s, a
// restore's) in the transaction that makes them:
//
//   NULL   the embedding is as it was when the column came
//   0      its bytes hold no vector (embedding_blob.h), whenever written
//   other  drawn at random (odd, so never 0) when the face was stored or its embedding
//          last changed; a restored face keeps the stamp it was set aside with
//
// A face's id and stamp tell the people overview whether it was grouped as it is now
// (face_grouping_memory.h) without its embedding, kilobytes a face. With the stamp, the
// index below holds every column the overview's tiles read, so that they come from a
// walk of it instead of the whole face table, embeddings and all.

#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Of the placed faces, in id order: person, score, item, stamp, box and preview.
inline constexpr std::string_view kFaceTilesIndex = "idx_face_instances_tiles";

// Adds the column (the faces whose bytes hold no vector marked 0 in the same
// transaction), its triggers and the index. Safe to repeat; a file whose faces lack
// the columns the index names gets none of it. On a connection nobody else uses yet
// (the schema's migration).
Status stamp_face_embeddings(Connection& connection);

}  // namespace sorvi::db
