#include "core/analysis/capture_order.h"

#include "base/text.h"

namespace sorvi::analysis {

std::optional<CaptureInstant> read_trimmed_capture_time(std::string_view text) {
  return read_capture_time(trim(text));
}

std::vector<std::int64_t> member_ids(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members) {
  std::vector<std::int64_t> ids;
  ids.reserve(members.size());
  for (std::size_t member : members) ids.push_back(rows[member].id);
  return ids;
}

}  // namespace sorvi::analysis
