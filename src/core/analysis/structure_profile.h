#pragma once
// A structure profile: a point for a coarse grey copy (16 x 16 cells) such that two
// copies whose structural similarity (media/look_comparison.h: the mean SSIM of nine
// 8 x 8 windows four cells apart) reaches a threshold lie within a known distance of
// each other. Among many pictures, those that could be alike or copies of one are then
// found in a tree of profiles (vantage_tree.h) instead of by comparing every pair.
//
// Why it holds. A window's SSIM is l x cs: l, from the window means, lies in (0, 1]
// for cells that are not negative (a standardised copy's windows have means of at
// least 28); cs = 2 X.Y / (|X|^2 + |Y|^2), where X is the window's cells less their
// mean, with one more coordinate sqrt(32 C2) (C2 the constant of the contrast term).
// So 1 - SSIM_w >= min(1, 1 - cos(X, Y)) = min(1, |X^ - Y^|^2 / 2) for the unit
// vectors X^, Y^. A mean SSIM of at least T leaves the nine windows 9 (1 - T) of room;
// a window can take at most 1 of it while its |X^ - Y^|^2 / 2 reaches 2, so the nine
// unit vectors, laid end to end, lie within sqrt(2 (B + floor(B))) of each other, with
// B = 9 (1 - T). A profile keeps each window's unit vector projected on the means of
// its blocks of cells (orthonormal directions, so distances only shrink) and its extra
// coordinate: two profiles lie no farther apart than the unit vectors, and the part of
// two profiles lies no farther apart than the whole.
//
// Plain values; every function here is safe from any thread.

#include <array>
#include <cstddef>

#include "core/media/look_signature.h"

namespace sorvi::analysis {

// What a profile keeps of each window: the means of its 2 x 2 blocks of cells, turned
// (orthonormally, so that distances stay) into the means of its 4 x 4 blocks and the
// differences within them, and the extra coordinate. The coarse part of every window
// (its 4 x 4 blocks and extra coordinate) comes first: most pairs of different pictures
// lie beyond a limit on it alone, and a sum that stops there reads a third of a profile.
inline constexpr std::size_t kProfileWindows = 9;
inline constexpr std::size_t kProfileCoarseValues = 4 + 1;
inline constexpr std::size_t kProfileFineValues = 12;
inline constexpr std::size_t kProfileCoarsePart = kProfileWindows * kProfileCoarseValues;

using CoarseGrey = std::array<float, std::size_t{media::kLookGreySide} * media::kLookGreySide>;

struct StructureProfile {
  std::array<float, kProfileWindows * (kProfileCoarseValues + kProfileFineValues)> values{};
};

StructureProfile structure_profile(const CoarseGrey& cells);

// The Euclidean distance of two profiles.
double profile_distance(const StructureProfile& a, const StructureProfile& b);

// How far apart the profiles of two grey copies whose structural similarity reaches
// `similarity` lie at most (with room for the rounding of float cells, which can only
// let more pairs be compared).
double profile_limit(double similarity);

}  // namespace sorvi::analysis
