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
#include "core/analysis/media_set_hash.h"
#include "core/analysis/place_label.h"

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
  const auto earlier = [&](std::size_t a, std::size_t b) {
    return *rows[a].captured_at < *rows[b].captured_at;
  };
  // Rows read in capture order (event_rows.h) are left as they are, as sorting would.
  if (!std::is_sorted(order.begin(), order.end(), earlier)) {
    std::stable_sort(order.begin(), order.end(), earlier);
  }
  return order;
}

// The capture time text trimmed of white space and read as RFC 3339.
std::optional<CaptureInstant> read_trimmed_capture_time(std::string_view text);

// Fills what trips and event albums share from their members, which are in capture
// order: the member ids in that order, the id (`id_prefix` and the set's hash), the
// first and last capture texts (the extremes, by that order), the dominant place label
// and the member count.
template <class Set>
void fill_member_fields(Set& set, std::string_view id_prefix, std::span<const MediaRow> rows,
                        std::span<const std::size_t> members) {
  set.media_ids.clear();
  for (std::size_t member : members) set.media_ids.push_back(rows[member].id);
  set.id = media_set_id(id_prefix, set.media_ids);
  set.start_at = rows[members.front()].captured_at;
  set.end_at = rows[members.back()].captured_at;
  set.place_label = dominant_place_label(rows, members);
  set.item_count = members.size();
}

}  // namespace sorvi::analysis
