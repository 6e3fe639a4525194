/*
 * Scores one row as a number, and separately chooses between rows by chains of pairwise rules that
 * do not use that score. Each rule returns a verdict for the first row, for the second or a tie,
 * and first_of runs a chain in order until one rule decides. The public comparisons turn the
 * chain's verdict into a bool, and the picks walk a member list with them. pick_keeper joins both
 * levels: the original of each picture first, then the best of those originals. Rows are passed as
 * positions into one span because the colourless test is asked by position.
 */
#include "core/analysis/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace sorvi::analysis {

// For example, 4000 x 3000 with blur score 60 and 3 faces: 12 megapixels are capped at 2, giving
// 35, plus 30 and 4.5, so 69.5. The sharpness part is not clamped here, so the 0 to 100 range
// relies on blur_score staying within 0 to 100.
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

// The sides are widened to 64 bits before they are multiplied. A result of 0 means the size is not
// known, which bytes_per_pixel relies on to avoid dividing by zero.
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

// How much of the camera's own a row keeps: its camera with a capture time of its own,
// a capture time of its own alone, or neither.
int provenance(const MediaRow& row) {
  // A known camera without a capture time of its own counts for nothing: it gives 0, the same as
  // neither.
  return row.shot_time_known ? (row.camera_known ? 2 : 1) : 0;
}

// A decision between two rows: which is the better, or neither.
enum class Verdict { kFirst, kSecond, kTie };

// The greater value wins. Callers that prefer the smaller one swap the arguments, and those that
// prefer an unset flag negate both sides.
template <class T>
Verdict larger(const T& a, const T& b) {
  if (a == b) return Verdict::kTie;
  return a > b ? Verdict::kFirst : Verdict::kSecond;
}

Verdict less_compressed(const MediaRow& a, const MediaRow& b) {
  const std::optional<double> density_a = bytes_per_pixel(a);
  const std::optional<double> density_b = bytes_per_pixel(b);
  // The tolerance is a share of the larger density: 1.00 and 0.92 tie (0.08 against 0.10), while
  // 1.00 and 0.84 do not (0.16). As 0.92 and 0.84 tie too, ties here do not carry over from pair
  // to pair.
  if (!density_a || !density_b ||
      std::abs(*density_a - *density_b) <=
          kSameCompressionShare * std::max(*density_a, *density_b)) {
    return Verdict::kTie;
  }
  return *density_a > *density_b ? Verdict::kFirst : Verdict::kSecond;
}

Verdict sharper_then_more_faces(const MediaRow& a, const MediaRow& b) {
  // Scores are compared without a tolerance, so faces decide only when the scores are equal, or
  // one is missing and the other is 0, or both are missing.
  if (const Verdict v = larger(a.blur_score.value_or(0.0), b.blur_score.value_or(0.0));
      v != Verdict::kTie) {
    return v;
  }
  return larger(a.face_count.value_or(0), b.face_count.value_or(0));
}

// A missing file time counts as the latest.
Verdict earlier_file_time(const MediaRow& a, const MediaRow& b) {
  // Two missing times are equal and tie here, so past the next line both times are present and can
  // be read.
  if (a.file_time == b.file_time) return Verdict::kTie;
  if (!a.file_time || !b.file_time) return a.file_time ? Verdict::kFirst : Verdict::kSecond;
  return *a.file_time < *b.file_time ? Verdict::kFirst : Verdict::kSecond;
}

Verdict colour_kept(std::size_t a, std::size_t b, const ColourlessTest& colourless) {
  // An empty std::function throws when called, so it has to be ruled out first.
  if (!colourless) return Verdict::kTie;
  return larger(!colourless(a), !colourless(b));
}

// The first decision of the list that is not a tie.
template <class... Decisions>
Verdict first_of(Decisions... decisions) {
  // The fold over the comma runs left to right, and a decision is called only while the verdict is
  // still a tie, so the order of the arguments is the priority of the rules.
  Verdict verdict = Verdict::kTie;
  ((verdict = verdict == Verdict::kTie ? decisions() : verdict), ...);
  return verdict;
}

Verdict originality(std::span<const MediaRow> rows, std::size_t at_a, std::size_t at_b,
                    const ColourlessTest& colourless) {
  const MediaRow& a = rows[at_a];
  const MediaRow& b = rows[at_b];
  return first_of(
      [&] { return colour_kept(at_a, at_b, colourless); },
      [&] { return larger(provenance(a), provenance(b)); },
      [&] { return larger(!a.edited_by_software, !b.edited_by_software); },
      [&] { return larger(!a.marked_as_copy, !b.marked_as_copy); },
      [&] { return larger(pixels_of(a), pixels_of(b)); },
      [&] { return earlier_file_time(a, b); },
      [&] { return less_compressed(a, b); }, [&] { return sharper_then_more_faces(a, b); },
      [&] { return larger(b.path_length, a.path_length); });
}

// The first steps of better_picture: which of two pictures kept more of what the camera
// took (its colour, its own capture time, no editing, no copy's path, its pixels).
Verdict more_of_the_picture(std::span<const MediaRow> rows, std::size_t at_a, std::size_t at_b,
                            const ColourlessTest& colourless) {
  const MediaRow& a = rows[at_a];
  const MediaRow& b = rows[at_b];
  // The second step looks at the capture time alone, unlike provenance, so a known camera does not
  // count at this stage.
  return first_of([&] { return colour_kept(at_a, at_b, colourless); },
                  [&] { return larger(a.shot_time_known, b.shot_time_known); },
                  [&] { return larger(!a.edited_by_software, !b.edited_by_software); },
                  [&] { return larger(!a.marked_as_copy, !b.marked_as_copy); },
                  [&] { return larger(pixels_of(a), pixels_of(b)); });
}

// The member a walk in order keeps: a later one replaces the kept one unless
// `better(kept, later)`.
template <class Better>
std::optional<std::size_t> walk_for_best(std::span<const std::size_t> members,
                                         Better&& better) {
  std::optional<std::size_t> best;
  for (std::size_t member : members) {
    // A tie also replaces the kept member: with 4, 7 and 9 all tied, 9 is returned. Each member
    // meets only the one kept so far, so under a comparison with a tolerance the order of the
    // members can change the result.
    if (!best || !better(*best, member)) best = member;
  }
  return best;
}

}  // namespace

bool more_original(std::span<const MediaRow> rows, std::size_t a, std::size_t b,
                   const ColourlessTest& colourless) {
  // A full tie gives false whichever way round the two rows are passed.
  return originality(rows, a, b, colourless) == Verdict::kFirst;
}

bool better_picture(std::span<const MediaRow> rows, std::size_t at_a, std::size_t at_b,
                    const ColourlessTest& colourless) {
  // By the time originality is asked, most of its steps have already tied; what it can still
  // decide on is the known camera, the file time and the path length.
  const Verdict verdict = first_of(
      [&] { return more_of_the_picture(rows, at_a, at_b, colourless); },
      [&] { return less_compressed(rows[at_a], rows[at_b]); },
      [&] { return sharper_then_more_faces(rows[at_a], rows[at_b]); },
      [&] { return originality(rows, at_a, at_b, colourless); });
  return verdict == Verdict::kFirst;
}

bool ranks_before(std::span<const MediaRow> rows, std::size_t at_a, std::size_t at_b,
                  const ColourlessTest& colourless) {
  const MediaRow& a = rows[at_a];
  const MediaRow& b = rows[at_b];
  // The closing step compares the positions themselves, so two different rows never tie, and a row
  // never ranks before itself.
  const Verdict verdict = first_of(
      [&] { return more_of_the_picture(rows, at_a, at_b, colourless); },
      [&] { return sharper_then_more_faces(a, b); },
      [&] { return larger(provenance(a), provenance(b)); },
      [&] { return earlier_file_time(a, b); },
      [&] { return larger(b.path_length, a.path_length); }, [&] { return larger(at_a, at_b); });
  return verdict == Verdict::kFirst;
}

std::optional<std::size_t> pick_original(std::span<const MediaRow> rows,
                                         std::span<const std::size_t> members,
                                         const ColourlessTest& colourless) {
  return walk_for_best(members, [&](std::size_t kept, std::size_t later) {
    return more_original(rows, kept, later, colourless);
  });
}

std::optional<std::size_t> pick_best(std::span<const MediaRow> rows,
                                     std::span<const std::size_t> members,
                                     const ColourlessTest& colourless) {
  return walk_for_best(members, [&](std::size_t kept, std::size_t later) {
    return better_picture(rows, kept, later, colourless);
  });
}

std::optional<std::size_t> pick_keeper(std::span<const MediaRow> rows,
                                       std::span<const std::size_t> members,
                                       std::span<const std::size_t> picture_of,
                                       const ColourlessTest& colourless) {
  // Pictures in the order of their first member, so that the walks keep member order.
  std::map<std::size_t, std::size_t> slot_of;
  std::vector<std::vector<std::size_t>> pictures;
  // `picture_of` is read at each index of `members`, so it must be at least as long. Picture
  // numbers need not be dense or sorted: members 10, 11, 12 with pictures 7, 3, 7 give the groups
  // {10, 12} and {11}.
  for (std::size_t k = 0; k < members.size(); ++k) {
    const auto [slot, added] = slot_of.try_emplace(picture_of[k], pictures.size());
    if (added) pictures.emplace_back();
    pictures[slot->second].push_back(members[k]);
  }
  std::vector<std::size_t> originals;
  for (const std::vector<std::size_t>& picture : pictures) {
    // A group is created only together with its first member, so none is empty and pick_original
    // has a value to dereference.
    originals.push_back(*pick_original(rows, picture, colourless));
  }
  // Without members there are no originals either, and the walk returns none.
  return pick_best(rows, originals, colourless);
}

}  // namespace sorvi::analysis
