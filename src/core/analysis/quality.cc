#include "core/analysis/quality.h"

#include <algorithm>

namespace sorvi::analysis {

double quality_score(const MediaRow& row) {
  const double width = row.width && *row.width > 0 ? *row.width : 0;
  const double height = row.height && *row.height > 0 ? *row.height : 0;
  const double resolution = std::min(width * height / 1'000'000.0, 2.0) * 0.5 * 100.0 * 0.35;
  const double sharpness = row.blur_score ? *row.blur_score * 0.5 : 0.0;
  const double faces =
      row.face_count ? std::clamp(*row.face_count, 0, 10) * 10.0 * 0.15 : 0.0;
  return faces + (resolution + sharpness);
}

std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members) {
  std::optional<std::size_t> best;
  double best_quality = 0;
  for (std::size_t member : members) {
    const double quality = quality_score(rows[member]);
    if (!best || !(best_quality > quality)) {
      best = member;
      best_quality = quality;
    }
  }
  return best;
}

}  // namespace sorvi::analysis
