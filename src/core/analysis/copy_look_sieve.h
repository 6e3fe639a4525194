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
// at most 13%, while the pass's own sums rule out all but a few in ten thousand. The
// pass still meets every pair, but a pair costs a sum over 48 small numbers, at times
//160, and rarely another alignment's, where the second look's rejection of it costs
// a thousand times more.
//
// The pass reads only the coarse parts of the profiles (a third of them), kept apart
// from the rest in one array, and asks many looks at once about each stretch of that
// array while it is in the processor's cache: look by look, every pass would read all
// of it from memory again. The sums are built also for processors with wider vectors.
//
// Built once; const methods from any number of threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  // `query`; an owner may be added more than once, in no particular order. The pass is
  // shared among `team`'s threads when one is given.
  void find_near(const media::PreparedLook& query, std::size_t from_entry,
                 std::vector<std::size_t>& found, WorkTeam* team = nullptr) const;

  // For each of `entries` (places in the order the entries were given), what find_near
  // would find for its own look from the entry after it on, in found[k] (cleared
  // first). One pass for them all, shared among `team`'s threads when one is given.
  void find_near_after(std::span<const std::size_t> entries,
                       std::vector<std::vector<std::size_t>>& found,
                       WorkTeam* team = nullptr) const;

 private:
  using Colours = std::array<float, 2 * media::kColourBlocks>;
  // A profile in whole steps of 1/127: its coarse part (read by every pair) and its
  // fine part (read by the few pairs whose coarse parts lie close), each padded to whole
  // blocks of 16 so that the sums vectorise.
  static constexpr std::size_t kRoughCoarse = 48;
  static constexpr std::size_t kRoughFine = 112;
  using Coarse = std::array<std::int8_t, kRoughCoarse>;
  using Fine = std::array<std::int8_t, kRoughFine>;
  // What the pass reads of a view with contrast: the coarse parts of its profile and,
  // for a view of strong structure, of the profiles of its standardised grey copy, as it
  // is and enlarged.
  // For a view of strong structure, also how far apart its profiles as it is and
  // enlarged lie, as the squared distance from the profile as it is beyond which another
  // profile lies farther than the limit from the enlarged one (the triangle inequality),
  // in the coarse parts and whole: most pairs of different pictures need not be
  // compared in the other alignments.
  // What most pairs of strong structures read lies in the first 64 bytes.
  struct alignas(64) Head {
    Coarse as_it_is{};
    std::int32_t crop_beyond_coarse = 0;
    std::int32_t crop_beyond = 0;
    bool strong = false;
    Coarse enlarged{};
    Coarse levels{};
  };
  // The rest of it: its colour blocks and the fine parts, in the same order.
  struct Rest {
    Colours colours{};
    Fine as_it_is{};
    Fine enlarged{};
    Fine levels{};
  };
  struct Point {
    Head head;
    Rest rest;
  };
  // Views asked about, each with the place of its asker and the first point it meets.
  struct Asker {
    Point point;
    std::size_t slot;
    std::size_t from_point;
  };

  static std::optional<Point> point_of(const media::PreparedView& view);
  static bool rough_within(const Coarse& a_coarse, const Fine& a_fine, const Coarse& b_coarse,
                           const Fine& b_fine, std::int32_t limit);
  static bool windows_within(const Coarse& a_coarse, const Fine& a_fine, const Coarse& b_coarse,
                             const Fine& b_fine);
  // Two views could be copies when profiles_near (the pass, over every pair) and near
  // (the few pairs the pass leaves) both hold.
  static bool profiles_near(const Point& a, const Head& b_head, const Rest& b_rest,
                            std::int32_t levels_limit, std::int32_t structure_limit);
  static bool structures_near(const Point& a, const Head& b_head, const Rest& b_rest,
                              std::int32_t limit);
  static bool near(const Point& a, const Head& b_head, const Rest& b_rest);
  // The points of [first, last) that profiles_near leaves near `query`, appended to
  // `maybe`.
  static void profiles_pass(const Point& query, const Head* heads, const Rest* rests,
                            std::size_t first, std::size_t last,
                            std::vector<std::uint32_t>& maybe);
  Point point_at(std::size_t k) const { return {heads_[k], rests_[k]}; }

  // One pass of every asker over the points from its first on, adding the owners found
  // to found[slot].
  void pass(const std::vector<Asker>& askers, std::vector<std::vector<std::size_t>>& found,
            WorkTeam* team) const;

  std::vector<std::size_t> owners_;
  std::vector<Head> heads_;
  std::vector<Rest> rests_;
  std::vector<std::size_t> first_point_;  // of each entry, and the end of the last
};

}  // namespace sorvi::analysis
