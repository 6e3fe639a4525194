#pragma once
// Helpers the trip and event groupings share. Internal to sorvi::analysis.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/capture_time.h"
#include "core/analysis/media_row.h"

namespace sorvi::analysis {

// The positions of the rows that pass `keep` and have a capture time of at least one
// byte, sorted stably by that text in byte order.
template <class Keep>
std::vector<std::size_t> in_capture_order(std::span<const MediaRow> rows, Keep keep) {
  std::vector<std::size_t> order;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (rows[at].captured_at && !rows[at].captured_at->empty() && keep(rows[at])) {
      order.push_back(at);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return *rows[a].captured_at < *rows[b].captured_at;
  });
  return order;
}

// The capture time text trimmed of white space and read as RFC 3339.
std::optional<CaptureInstant> read_trimmed_capture_time(std::string_view text);

// The ids of the rows at `members`, in that order.
std::vector<std::int64_t> member_ids(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members);

}  // namespace sorvi::analysis
