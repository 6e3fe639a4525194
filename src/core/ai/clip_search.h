#pragma once
// Free-text search over the catalogue's image embeddings: the search text is embedded
// by the image-text worker (clip_query.h), then the stored embeddings are ranked
// against it in memory (ClipVectorIndex). The two bodies the search commands run on the
// blocking pool.
//
// No catalogue lock is taken: the worker runs and the vectors are read and ranked while
// every other command goes on (the vectors on a read-only connection, clip_vector_index.h).
// Errors are plain texts (an AppError of one message), as the commands return them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/db_engine/catalog_readers.h"
#include "core/db/clip_vector_index.h"

namespace sorvi::ai {

// What every search needs: the catalogue's read-only connections, the vectors kept for
// it, and where the worker and its models are. One per application; copies share the
// connections and the vectors.
struct ClipSearchContext {
  std::shared_ptr<db::CatalogReaders> readers;
  std::shared_ptr<db::ClipVectorIndex> vectors;
  std::filesystem::path data_dir;
  AiSettings settings;
};

// The ids of at most `limit` media, best match first (no score floor: an unrelated
// text still returns the best-scoring items). A blank text or a limit of 0 gives an
// empty list and starts no process. Errors: clip_embed_query's outermost message, or the
// catalogue error's message. When the current call's caller stops waiting
// (base/call_stop.h), the vectors are not read (db::kStoppedLeaseText) or their reading
// stops at its next step (the database's "interrupted"); the worker's run is not cut.
Result<std::vector<std::int64_t>> vector_search_cmd_blocking(const ClipSearchContext& search,
                                                             std::string_view text,
                                                             std::size_t limit);

// The same with the limit 80: the semantic half of the combined media search.
Result<std::vector<std::int64_t>> semantic_search_top80(const ClipSearchContext& search,
                                                        std::string_view text);

}  // namespace sorvi::ai
