#pragma once
// The quality of one media item, 0 to 100, from its resolution, sharpness and faces,
// which weighs in highlight scores; and the member of a group to keep, by one order for
// every kind of group.
//
// A group holds one picture or several: the copies and edits of one picture (exact
// copies, near duplicates), or the shots of one burst, each perhaps with copies and
// edits of its own. Of the files showing one picture the original is kept, the file the
// camera or phone wrote (more_original); of several pictures, the best of their
// originals (better_picture). An edit, a filter or a re-save is therefore never kept
// in its original's place, whatever kind of group they share.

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

// Whether the picture of the row at a position has no colour (a greyscale copy); an
// empty test knows of none.
using ColourlessTest = std::function<bool(std::size_t)>;

// Whether the row at position `a` is more likely the file a camera or phone wrote than
// the row at `b`, of two files showing one picture (copies and edits of it). In order:
// - the colour kept (`colourless`): colour lost is lost for good;
// - the camera's own: a camera make or model known with a capture time of its own,
//   then a capture time of its own alone (shot_time_known), over a file a messenger or
//   a web page stripped;
// - no editing software named in its EXIF (edited_by_software);
// - a path that marks no copy or edit (path_marks_copy);
// - more pixels (width x height; a missing or non-positive side counts as none): a
//   smaller copy or a crop has lost part of the picture;
// - the earlier file time (a missing one counts as the latest): an edit or a re-save is
//   written after the file it was made from;
// - less compression (more file bytes per pixel, by more than kSameCompressionShare,
//   not compared when either size is unknown), then sharper (the higher blur score,
//   none counting as 0), then more faces found;
// - the shorter path.
bool more_original(std::span<const MediaRow> rows, std::size_t a, std::size_t b,
                   const ColourlessTest& colourless = {});

// Whether the row at `a` is the better of two pictures (two shots of one burst) than the
// row at `b`: the colour kept, then a capture time of its own (shot_time_known), no
// editing software, a path that marks no copy or edit (an edit that was not known for
// one still loses to the camera's shots), more pixels, less compression (as above),
// sharper, more faces, and then more_original.
bool better_picture(std::span<const MediaRow> rows, std::size_t a, std::size_t b,
                    const ColourlessTest& colourless = {});

// A strict order of rows as pictures, for taking the best of many one after another
// without walking them again each time: whether `a` comes before `b`. The steps of
// better_picture except the compression, whose tolerance makes better_picture no order
// (rows within it tie, and such ties do not chain): the colour kept, a capture time of
// its own, no editing software, a path that marks no copy or edit, more pixels, sharper,
// more faces, the camera's own, the earlier file time, the shorter path; and of rows
// tied on all of them the later one, as the walks of pick_best keep it.
bool ranks_before(std::span<const MediaRow> rows, std::size_t a, std::size_t b,
                  const ColourlessTest& colourless = {});

// Of the members (positions into `rows`) showing one picture, the original
// (more_original); walking them in order, a later member takes the place of the kept
// one unless the kept one is more original, so a full tie goes to the later member.
// None for no members.
std::optional<std::size_t> pick_original(std::span<const MediaRow> rows,
                                         std::span<const std::size_t> members,
                                         const ColourlessTest& colourless = {});

// The best of the members as pictures (better_picture), walked the same way.
std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members,
                                     const ColourlessTest& colourless = {});

// The member of a group to keep: the members are split into the pictures they show
// (`picture_of` gives each member's picture, a number, in the order of `members`); of
// each picture its original (pick_original), and of those originals the best picture
// (pick_best). None for no members.
std::optional<std::size_t> pick_keeper(std::span<const MediaRow> rows,
                                       std::span<const std::size_t> members,
                                       std::span<const std::size_t> picture_of,
                                       const ColourlessTest& colourless = {});

}  // namespace sorvi::analysis
