#include "core/analysis/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

namespace {

std::int64_t pixels_of(const MediaRow& row) {
  const std::int64_t width = row.width && *row.width > 0 ? *row.width : 0;
  const std::int64_t height = row.height && *row.height > 0 ? *row.height : 0;
  return width * height;
}

std::optional<double> bytes_per_pixel(const MediaRow& row) {
  const std::int64_t pixels = pixels_of(row);
  if (pixels == 0 || !row.file_size || *row.file_size <= 0) return std::nullopt;
  return static_cast<double>(*row.file_size) / static_cast<double>(pixels);
}

// Whether `a` is a better copy to keep than `b` by their rows (pick_best).
bool better_copy(const MediaRow& a, const MediaRow& b) {
  if (a.shot_time_known != b.shot_time_known) return a.shot_time_known;
  if (pixels_of(a) != pixels_of(b)) return pixels_of(a) > pixels_of(b);
  const std::optional<double> density_a = bytes_per_pixel(a);
  const std::optional<double> density_b = bytes_per_pixel(b);
  if (density_a && density_b &&
      std::abs(*density_a - *density_b) >
          kSameCompressionShare * std::max(*density_a, *density_b)) {
    return *density_a > *density_b;
  }
  const double sharpness_a = a.blur_score.value_or(0.0);
  const double sharpness_b = b.blur_score.value_or(0.0);
  if (sharpness_a != sharpness_b) return sharpness_a > sharpness_b;
  const std::int32_t faces_a = a.face_count.value_or(0);
  const std::int32_t faces_b = b.face_count.value_or(0);
  if (faces_a != faces_b) return faces_a > faces_b;
  return more_original(a, b);
}

// The member a walk in order keeps: a later one replaces the kept one unless
// `better(kept, later)`.
template <class Better>
std::optional<std::size_t> walk_for_best(std::span<const std::size_t> members,
                                         Better&& better) {
  std::optional<std::size_t> best;
  for (std::size_t member : members) {
    if (!best || !better(*best, member)) best = member;
  }
  return best;
}

}  // namespace

bool more_original(const MediaRow& a, const MediaRow& b) {
  if (a.marked_as_copy != b.marked_as_copy) return b.marked_as_copy;
  if (a.file_time != b.file_time) {
    if (!a.file_time || !b.file_time) return a.file_time.has_value();
    return *a.file_time < *b.file_time;
  }
  return a.path_length < b.path_length;
}

std::optional<std::size_t> pick_original(std::span<const MediaRow> rows,
                                         std::span<const std::size_t> members) {
  return walk_for_best(members, [&](std::size_t kept, std::size_t later) {
    return more_original(rows[kept], rows[later]);
  });
}

std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members,
                                     const ColourlessTest& colourless) {
  return walk_for_best(members, [&](std::size_t kept, std::size_t later) {
    if (colourless) {
      const bool kept_grey = colourless(kept);
      if (kept_grey != colourless(later)) return !kept_grey;
    }
    return better_copy(rows[kept], rows[later]);
  });
}

}  // namespace sorvi::analysis
