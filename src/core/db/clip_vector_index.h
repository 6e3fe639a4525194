#pragma once
// ClipVectorIndex: the catalogue's image-text embeddings of one dimension, held in
// memory so that free-text search ranks a large library without reading every blob
// again. It ranks exactly as rank_media_by_clip_embedding does (clip_embeddings.h):
// each score is the dot product summed in index order in double precision, highest
// first, equal scores in id order; scores that are not numbers come last.
//
// The vectors are loaded on first use and again whenever the catalogue's embeddings
// may have changed: written, inserted or deleted through the connection the index
// reads from (temporary triggers on that connection count such writes), or anything
// committed by another connection (PRAGMA data_version). A query of another dimension
// loads that dimension's vectors instead.
//
// Memory: 4 bytes per dimension per vector (about 300 MB for 100,000 vectors of 768).
//
// Safe for concurrent use: one ranking at a time (its own mutex); it takes the
// CatalogDb's lock only while it checks for changes and loads, never the other way
// round.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

class ClipVectorIndex {
 public:
  ClipVectorIndex();
  ~ClipVectorIndex();
  ClipVectorIndex(const ClipVectorIndex&) = delete;
  ClipVectorIndex& operator=(const ClipVectorIndex&) = delete;

  // The ids of at most `limit` media whose stored vector has the query's dimension,
  // best match first. An empty query or a limit of 0 reads nothing. Fails with the
  // database's error (a stored embedding that is not a blob, say); the next call then
  // loads again.
  Result<std::vector<std::int64_t>> rank(CatalogDb& db, std::span<const float> query,
                                         std::size_t limit);

 private:
  struct Vectors;
  struct Stamp {
    const CatalogDb* source = nullptr;
    std::size_t dimension = 0;
    std::int64_t data_version = -1;
    std::int64_t local_changes = -1;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };

  // Brings the vectors up to date with the catalogue. Requires mutex_.
  Status refresh(CatalogDb& db, std::size_t dimension);

  std::mutex mutex_;
  Stamp loaded_;                      // guarded by mutex_; what the vectors reflect
  std::unique_ptr<Vectors> vectors_;  // guarded by mutex_; null until loaded
};

}  // namespace sorvi::db
