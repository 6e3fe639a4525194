/*
 * Reads row contents in ascending id order, one bounded chunk at a time, and passes each chunk to
 * the caller's function before reading the next.
 */
#include "core/scan/row_contents_by_chunk.h"

#include <algorithm>
#include <vector>

namespace sorvi::scan {

Status for_each_row_content(db::CatalogDb& db, std::span<const std::int64_t> ids, RowsTold told,
                            const std::function<Status(std::span<const db::RowContent>)>& visit) {
  std::vector<std::int64_t> sorted(ids.begin(), ids.end());
  std::ranges::sort(sorted);
  // Without this, an id repeated across a chunk boundary would be visited twice.
  sorted.erase(std::ranges::unique(sorted).begin(), sorted.end());
  for (std::size_t start = 0; start < sorted.size(); start += kRowContentsPerChunk) {
    // Were a chunk 4 ids, ten would go as 4, 4 and 2.
    const std::size_t count = std::min(kRowContentsPerChunk, sorted.size() - start);
    const std::span<const std::int64_t> chunk = std::span(sorted).subspan(start, count);
    Result<std::vector<db::RowContent>> rows = told == RowsTold::kWhatTheyHold
                                                   ? db::read_row_contents(db, chunk)
                                                   : db::read_row_contents_alone(db, chunk);
    if (!rows) return fail(std::move(rows.error()));
    // The span dies with this pass; a failure skips the later chunks.
    if (Status visited = visit(*rows); !visited) return visited;
  }
  return {};
}

}  // namespace sorvi::scan
