#pragma once
// The quality of one media item, 0 to 100, from its resolution, sharpness and faces,
// which weighs in highlight scores; and the copy of a group to keep: among copies of one
// content the original, among copies and edits of one picture the one with the most of
// the picture in it.

#include <cstddef>
#include <functional>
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

// Bytes per pixel within this share of each other count as the same compression: frames
// of one burst, saved alike, differ by a few percent with their content alone.
inline constexpr double kSameCompressionShare = 0.1;

// Whether `a` is more likely the original than `b`, of files with the same content:
// a path that does not mark a copy (path_marks_copy) before one that does, then the
// earlier file time (a missing one counts as the latest), then the shorter path.
bool more_original(const MediaRow& a, const MediaRow& b);

// Of files with the same content, the original (more_original): walking the members in
// order, a later member takes the place of the kept one unless the kept one is more
// original, so a full tie goes to the later member. None for no members.
std::optional<std::size_t> pick_original(std::span<const MediaRow> rows,
                                         std::span<const std::size_t> members);

// Whether the picture of the row at a position has no colour (a greyscale copy); an
// empty test knows of none.
using ColourlessTest = std::function<bool(std::size_t)>;

// The best copy of `members` (positions into `rows`) of one picture, deciding in this
// order:
// - a copy that kept its colour over one that lost it (`colourless`), whatever else:
//   colour lost is lost for good;
// - a copy that kept its capture time (shot_time_known: the camera's metadata) over one
//   dated only by its file, as a copy a messenger or a web page stripped, and perhaps
//   enlarged, is;
// - more pixels (width x height; a missing or non-positive side counts as none), since
//   a smaller copy has lost detail for good;
// - less compression: more file bytes per pixel, by more than kSameCompressionShare
//   (not compared when either size is unknown);
// - sharper: the higher blur score (none counts as 0);
// - more faces found (none counts as 0);
// - the more original (more_original).
// Walking the members in order, a later member takes the place of the best one unless
// the best one is better, so a full tie goes to the later member. None for no members.
std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members,
                                     const ColourlessTest& colourless = {});

}  // namespace sorvi::analysis
