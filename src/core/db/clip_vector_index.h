#pragma once
// ClipVectorIndex: the catalogue's image-text embeddings of one dimension, held in
// memory so that free-text search ranks a large library without reading every blob
// again. It ranks exactly as rank_media_by_clip_embedding does (clip_embeddings.h):
// each score is the dot product summed in index order in double precision, highest
// first, equal scores in id order; scores that are not numbers come last.
//
// It reads the catalogue on a read-only connection (CatalogReaders, a long read) and
// never through the shared one: no catalogue lock is held while the vectors load or a
// query is scored, so a search holds up no command and no writer. The connection is
// leased for the reading only and given back before the scoring.
//
// The vectors are loaded on first use and then follow the catalogue through its log of
// embedding changes (clip_embeddings.h), which every connection's writes fill: only the
// vectors of the rows changed since the last search are read again, in the read
// transaction that tells where the log stands. Everything is loaded again when the log
// no longer reaches back that far, or names more rows than reading them all would cost.
// A query of another dimension loads that dimension's vectors instead.
//
// Memory: 4 bytes per dimension per vector (about 300 MB for 100,000 vectors of 768).
//
// Safe for concurrent use: one search at a time, through its own mutex, which is taken
// before the connection is leased; nothing but another search waits for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_readers.h"

namespace sorvi::db {

class ClipVectorIndex {
 public:
  ClipVectorIndex();
  ~ClipVectorIndex();
  ClipVectorIndex(const ClipVectorIndex&) = delete;
  ClipVectorIndex& operator=(const ClipVectorIndex&) = delete;

  // The ids of at most `limit` media whose stored vector has the query's dimension,
  // best match first. An empty query or a limit of 0 reads nothing. Fails with the
  // database's error (a stored embedding that is not a blob, say), or the lease's when
  // `stop` is requested; the next call then reads again what this one could not.
  Result<std::vector<std::int64_t>> rank(CatalogReaders& readers, std::span<const float> query,
                                         std::size_t limit, std::stop_token stop = {});

 private:
  struct Vectors;

  // Brings the vectors up to date with the catalogue as `db` reads it. Requires mutex_.
  Status refresh(CatalogDb& db, std::size_t dimension);
  Status load_all(CatalogDb& db, std::size_t dimension, std::int64_t logged_to);

  std::mutex mutex_;
  std::unique_ptr<Vectors> vectors_;  // guarded by mutex_; null until loaded
  // guarded by mutex_: the last entry of the change log the vectors reflect
  std::int64_t logged_to_ = 0;
};

}  // namespace sorvi::db
