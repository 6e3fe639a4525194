#pragma once
// The quality of one media item, 0 to 100, from its resolution, sharpness and faces;
// it picks the keeper of a duplicate group and weighs in highlight scores.

#include <cstddef>
#include <optional>
#include <span>

#include "core/analysis/media_row.h"

namespace sorvi::analysis {

// faces + (resolution + sharpness):
// - resolution: min(W x H / 1,000,000, 2) x 0.5 x 100 x 0.35 (35 points from 2
//   megapixels up), a missing or non-positive side counting as 0;
// - sharpness: blur_score x 0.5 (50 points at 100), 0 without a score;
// - faces: min(max(face_count, 0), 10) x 10 x 0.15 (15 points from 10 faces up).
double quality_score(const MediaRow& row);

// The best of `members` (positions into `rows`): walking the members in
// order, a later member takes the place of the best one whenever the best one's quality
// is not greater, so ties go to the later member. None for no members.
std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members);

}  // namespace sorvi::analysis
