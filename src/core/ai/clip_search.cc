#include "core/ai/clip_search.h"

#include <stop_token>
#include <string>

#include "base/call_stop.h"
#include "base/text.h"
#include "core/ai/clip_query.h"

namespace sorvi::ai {

Result<std::vector<std::int64_t>> vector_search_cmd_blocking(const ClipSearchContext& search,
                                                             std::string_view text,
                                                             std::size_t limit) {
  const std::string_view query = trim(text);
  if (query.empty() || limit == 0) return std::vector<std::int64_t>();
  Result<std::vector<float>> embedding = clip_embed_query(search.data_dir, search.settings, query);
  if (!embedding) return fail(AppError(embedding.error().plain_text()));

  // The vectors are read on no other connection: the shared one would hold up every
  // command while they load. A search whose caller left reads none, or stops reading
  // them at its next step.
  if (!search.readers) return fail("free-text search needs the catalogue's read-only connections");
  const std::stop_token stop = current_call_stop();
  if (stop.stop_requested()) return fail(AppError(std::string(db::kStoppedLeaseText)));
  Result<std::vector<std::int64_t>> ranked =
      search.vectors->rank(*search.readers, *embedding, limit, stop);
  if (!ranked) return fail(AppError(ranked.error().plain_text()));
  return ranked;
}

Result<std::vector<std::int64_t>> semantic_search_top80(const ClipSearchContext& search,
                                                        std::string_view text) {
  return vector_search_cmd_blocking(search, text, 80);
}

}  // namespace sorvi::ai
