#pragma once
// CopyLookSieve: what of many looks the look for copies (media::looks_copies) must find
// close before it accepts a pair, kept side by side and rounded small (some 500 bytes a
// view), so that the looks that could be copies of one are found by a pass over them
// instead of the second look at every pair. Internal to sorvi::analysis.
//
// Two views are copies only when both have contrast (kLookMinContrast) and either
// - both have a strong structure, whose standardised grey copies, as they are or one of
//   them enlarged as a slight crop would be, reach a structural similarity of
//   kAlikeStructure: their structure profiles (structure_profile.h) then lie within
//   profile_limit(kAlikeStructure); or
// - their grey copies as they are reach kAlikeSimilarity and their colours lie within
//   kAlikeColourDistance on average: their profiles lie within
//   profile_limit(kAlikeSimilarity), and the means of their colour blocks
//   (media::ViewBlocks) within kAlikeColourDistance on average (the mean distance of
//   cells is never less than that of their blocks' means).
// So the sieve finds every look with a pair of views that could be copies of the
// query's. Looks that are the same (looks_the_same, which copies also are) without
// being copies in this sense are left to the strict look's index (same_look_index.h).
// What it finds is a superset: the second look still judges every pair it finds.
//
// Why a pass and not a tree: the profiles of different detailed pictures lie at nearly
// one distance from each other, beyond the limits but not far beyond, so a tree
// ordered by distance parts no branch (tried: it cost more than the pass). No other
// exact bound prunes either, for the limit of strong structures is some two thirds of
// the distance between such pictures and the profiles spread over many directions:
// among 3,000 different detailed pictures, the lower bounds of 64 pivots rule out 7% of
// the pairs, and a grid on the three first principal axes (each as wide as the limit)
// at most 13%, while the pass's own sum rules out all but a few in a thousand. The pass
// still meets every pair, but a pair costs a sum over 48 small numbers, rarely 160,
// where the second look's rejection of it costs several times more, and almost no
// pair of different detailed pictures gets through.
//
// Built once; const methods from any number of threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/analysis/structure_profile.h"
#include "core/analysis/work_team.h"
#include "core/media/look_comparison.h"

namespace sorvi::analysis {

class CopyLookSieve {
 public:
  struct Entry {
    std::size_t owner;  // whatever the caller counts looks by
    const media::PreparedLook* look;  // borrowed while the sieve is built; may be null
  };

  explicit CopyLookSieve(const std::vector<Entry>& entries);

  // Adds to `found` the owner of every entry from the `from_entry`-th on (in the order
  // the entries were given) with a pair of views that could be copies of a view of
  // `query`; an owner may be added more than once. The pass is shared among `team`'s
  // threads when one is given.
  void find_near(const media::PreparedLook& query, std::size_t from_entry,
                 std::vector<std::size_t>& found, WorkTeam* team = nullptr) const;

 private:
  using Colours = std::array<float, 2 * media::kColourBlocks>;
  // A profile in whole steps of 1/127, its coarse part first, each part padded to whole
  // blocks of 16 so that the sums vectorise.
  static constexpr std::size_t kRoughCoarse = 48;
  using Rough = std::array<std::int8_t, kRoughCoarse + 112>;
  // A view with contrast: its colour blocks and profile, and for a view of strong
  // structure the profiles of its standardised grey copy, as it is and enlarged.
  struct Point {
    Colours colours;
    bool strong = false;
    Rough levels{};
    Rough as_it_is{};
    Rough enlarged{};
  };

  static std::optional<Point> point_of(const media::PreparedView& view);
  static bool near(const Point& a, const Point& b);

  std::vector<std::size_t> owners_;
  std::vector<Point> points_;
  std::vector<std::size_t> first_point_;  // of each entry, and the end of the last
};

}  // namespace sorvi::analysis
