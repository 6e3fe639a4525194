#include "core/analysis/copy_look_sieve.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "base/vector_clones.h"

namespace sorvi::analysis {
namespace {

// The points a pass reads at a time for every view it asks about: their heads (some
// 150 KB) stay in the processor's second-level cache meanwhile. A pass over more is
// shared among the team's threads, a stretch at a time.
constexpr std::size_t kPointsPerStretch = 256;

bool has_contrast(const media::PreparedView& view) {
  return view.grey_deviation >= media::kLookMinContrast;
}

// A profile of a grid whose deviation is nought holds no numbers: such a grid is alike
// to nothing by structure (its similarity is no number either), and is left out.
std::optional<StructureProfile> finite_profile(const CoarseGrey& cells) {
  StructureProfile profile = structure_profile(cells);
  for (float value : profile.values) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return profile;
}

std::array<float, 2 * media::kColourBlocks> colours_of(const media::PreparedView& view) {
  std::array<float, 2 * media::kColourBlocks> colours{};
  for (std::size_t k = 0; k < media::kColourBlocks; ++k) {
    colours[2 * k] = view.blocks.blue[k];
    colours[2 * k + 1] = view.blocks.red[k];
  }
  return colours;
}

// Whether the colour blocks lie within kAlikeColourDistance on average (with room for
// the rounding of float blocks).
bool colours_within(const std::array<float, 2 * media::kColourBlocks>& a,
                    const std::array<float, 2 * media::kColourBlocks>& b) {
  double total = 0;
  for (std::size_t k = 0; k < media::kColourBlocks; ++k) {
    const double blue = double{a[2 * k]} - b[2 * k];
    const double red = double{a[2 * k + 1]} - b[2 * k + 1];
    total += std::sqrt(blue * blue + red * red);
  }
  return total / media::kColourBlocks <= media::kAlikeColourDistance + 1e-4;
}

// A profile rounded to whole steps of 1/127 (its values lie within 1). Each rounded
// value lies within half a step of its own, so two rounded profiles lie within
// kRoughRoom of the distance of the profiles themselves.
constexpr double kRoughStep = 1.0 / 127;
const double kRoughRoom =
    std::sqrt(static_cast<double>(std::tuple_size_v<decltype(StructureProfile::values)>)) * kRoughStep;

// The same for the part of one window (its coarse and fine values), with room for the
// rounding of float cells (profile_limit).
const double kRoughWindowRoom =
    std::sqrt(static_cast<double>(kProfileCoarseValues + kProfileFineValues)) * kRoughStep + 1e-3;

std::int8_t rough_value(float value) {
  return static_cast<std::int8_t>(std::lround(std::clamp(value, -1.0F, 1.0F) / kRoughStep));
}

// Inlined into each build of the pass, so that it takes its vectors. The differences
// fit 16 bits, their squares summed in pairs fit 32.
template <std::size_t kCount>
[[gnu::always_inline]] inline std::int32_t squares_between(const std::array<std::int8_t, kCount>& a,
                                                           const std::array<std::int8_t, kCount>& b) {
  std::int32_t squares = 0;
  for (std::size_t k = 0; k < kCount; ++k) {
    const auto difference = static_cast<std::int16_t>(a[k] - b[k]);
    squares += std::int32_t{difference} * difference;
  }
  return squares;
}

// A limit on profiles as a limit on rough profiles, in squared steps.
std::int32_t rough_limit(double limit) {
  const double steps = (limit + kRoughRoom) / kRoughStep;
  return static_cast<std::int32_t>(std::ceil(steps * steps));
}

// The squared distance from a profile beyond which another profile lies farther than
// the strong structures' limit from a third one `squares` away from the first (the
// triangle inequality), rounded up so that no such pair is passed over.
std::int32_t crop_beyond(std::int32_t squares);

struct RoughLimits {
  std::int32_t levels = rough_limit(profile_limit(media::kAlikeSimilarity));
  std::int32_t structure = rough_limit(profile_limit(media::kAlikeStructure));
};

const RoughLimits& rough_limits() {
  static const RoughLimits limits;
  return limits;
}

std::int32_t crop_beyond(std::int32_t squares) {
  const double reach = std::sqrt(static_cast<double>(rough_limits().structure)) +
                       std::sqrt(static_cast<double>(squares));
  const double beyond = std::ceil(reach * reach) + 1;
  return beyond >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(beyond);
}

}  // namespace

std::optional<CopyLookSieve::Point> CopyLookSieve::point_of(const media::PreparedView& view) {
  if (!has_contrast(view)) return std::nullopt;
  const std::optional<StructureProfile> levels = finite_profile(view.coarse.cells);
  if (!levels) return std::nullopt;
  // The coarse part of a profile comes first (structure_profile.h).
  static_assert(kRoughCoarse >= kProfileCoarsePart &&
                kRoughFine >= std::tuple_size_v<decltype(StructureProfile::values)> - kProfileCoarsePart);
  const auto split = [](const StructureProfile& profile, Coarse& coarse, Fine& fine) {
    for (std::size_t k = 0; k < profile.values.size(); ++k) {
      const std::int8_t value = rough_value(profile.values[k]);
      if (k < kProfileCoarsePart) {
        coarse[k] = value;
      } else {
        fine[k - kProfileCoarsePart] = value;
      }
    }
  };
  Point point;
  split(*levels, point.head.levels, point.rest.levels);
  point.rest.colours = colours_of(view);
  if (view.strong_structure) {
    const std::optional<StructureProfile> as_it_is = finite_profile(view.structure->as_it_is.cells);
    const std::optional<StructureProfile> enlarged = finite_profile(view.structure->enlarged.cells);
    // A standardised copy without numbers compares by no alignment; an enlarged one
    // without leaves the others (kept as the one as it is, which adds no pair).
    if (as_it_is) {
      point.head.strong = true;
      split(*as_it_is, point.head.as_it_is, point.rest.as_it_is);
      if (enlarged) {
        split(*enlarged, point.head.enlarged, point.rest.enlarged);
      } else {
        point.head.enlarged = point.head.as_it_is;
        point.rest.enlarged = point.rest.as_it_is;
      }
      const std::int32_t coarse = squares_between(point.head.as_it_is, point.head.enlarged);
      const std::int32_t fine = squares_between(point.rest.as_it_is, point.rest.enlarged);
      point.head.crop_beyond_coarse = crop_beyond(coarse);
      point.head.crop_beyond = crop_beyond(coarse + fine);
    }
  }
  return point;
}

// Whether two rough profiles lie within `limit` squared steps, adding the coarse part
// first and stopping there once beyond it.
[[gnu::always_inline]] inline bool CopyLookSieve::rough_within(const Coarse& a_coarse,
                                                              const Fine& a_fine,
                                                              const Coarse& b_coarse,
                                                              const Fine& b_fine,
                                                              std::int32_t limit) {
  const std::int32_t coarse = squares_between(a_coarse, b_coarse);
  return coarse <= limit && coarse + squares_between(a_fine, b_fine) <= limit;
}

// What the pass asks of every pair: whether the profiles lie within their limits. The
// colours are left to near(): most pairs are beyond the profiles' limits.
[[gnu::always_inline]] inline bool CopyLookSieve::profiles_near(const Point& a, const Head& b_head,
                                                                const Rest& b_rest,
                                                                std::int32_t levels_limit,
                                                                std::int32_t structure_limit) {
  const Head& a_head = a.head;
  const Rest& a_rest = a.rest;
  if (a_head.strong && b_head.strong) return structures_near(a, b_head, b_rest, structure_limit);
  return rough_within(a_head.levels, a_rest.levels, b_head.levels, b_rest.levels, levels_limit);
}

// Two strong structures, as they are and with either enlarged. The first alignment's
// distance tells, for most pairs of different pictures, that the others lie beyond the
// limit too: one view's profiles as it is and enlarged lie far closer to each other
// than to another picture's.
[[gnu::always_inline]] inline bool CopyLookSieve::structures_near(const Point& a,
                                                                  const Head& b_head,
                                                                  const Rest& b_rest,
                                                                  std::int32_t limit) {
  const Head& a_head = a.head;
  const Rest& a_rest = a.rest;
  std::int32_t apart = squares_between(a_head.as_it_is, b_head.as_it_is);
  bool whole = false;
  if (apart <= limit) {
    apart += squares_between(a_rest.as_it_is, b_rest.as_it_is);
    if (apart <= limit) return true;
    whole = true;
  }
  if (apart <= (whole ? b_head.crop_beyond : b_head.crop_beyond_coarse) &&
      rough_within(a_head.as_it_is, a_rest.as_it_is, b_head.enlarged, b_rest.enlarged, limit)) {
    return true;
  }
  return apart <= (whole ? a_head.crop_beyond : a_head.crop_beyond_coarse) &&
         rough_within(a_head.enlarged, a_rest.enlarged, b_head.as_it_is, b_rest.as_it_is, limit);
}

// Whether two rough profiles of standardised grey copies could reach kAlikeStructure
// window by window: each window's term of the similarity lacks at least
// min(1, d * d / 2) of 1, with d the distance of the window's parts of the profiles
// (structure_profile.h), and the nine terms together may lack at most 9 (1 - limit).
// A pair whose differences are spread over many windows fails here though the whole
// profiles lie within their limit.
bool CopyLookSieve::windows_within(const Coarse& a_coarse, const Fine& a_fine,
                                   const Coarse& b_coarse, const Fine& b_fine) {
  static const double room = static_cast<double>(kProfileWindows) * (1.0 - media::kAlikeStructure);
  double lacking = 0;
  for (std::size_t window = 0; window < kProfileWindows; ++window) {
    std::int32_t squares = 0;
    const auto add = [&](const std::int8_t* x, const std::int8_t* y, std::size_t count) {
      for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t difference = std::int32_t{x[k]} - y[k];
        squares += difference * difference;
      }
    };
    add(&a_coarse[window * kProfileCoarseValues], &b_coarse[window * kProfileCoarseValues],
        kProfileCoarseValues);
    add(&a_fine[window * kProfileFineValues], &b_fine[window * kProfileFineValues],
        kProfileFineValues);
    const double distance =
        std::max(0.0, std::sqrt(static_cast<double>(squares)) * kRoughStep - kRoughWindowRoom);
    lacking += std::min(1.0, distance * distance / 2);
  }
  return lacking <= room + 1e-9;
}

bool CopyLookSieve::near(const Point& a, const Head& b_head, const Rest& b_rest) {
  const Head& a_head = a.head;
  const Rest& a_rest = a.rest;
  if (a_head.strong && b_head.strong) {
    const RoughLimits& limits = rough_limits();
    const auto aligned = [&](const Coarse& a_coarse, const Fine& a_fine, const Coarse& b_coarse,
                             const Fine& b_fine) {
      return rough_within(a_coarse, a_fine, b_coarse, b_fine, limits.structure) &&
             windows_within(a_coarse, a_fine, b_coarse, b_fine);
    };
    return aligned(a_head.as_it_is, a_rest.as_it_is, b_head.as_it_is, b_rest.as_it_is) ||
           aligned(a_head.as_it_is, a_rest.as_it_is, b_head.enlarged, b_rest.enlarged) ||
           aligned(a_head.enlarged, a_rest.enlarged, b_head.as_it_is, b_rest.as_it_is);
  }
  // Below a similarity of 0.9 no window's term can lack the whole of 1, so the windows
  // part no pair the whole profiles leave together.
  return colours_within(a_rest.colours, b_rest.colours);
}

// The hot loop: the points of [first, last) whose profiles lie near `query`'s,
// appended to `maybe`.
SORVI_VECTOR_CLONES
void CopyLookSieve::profiles_pass(const Point& query, const Head* heads, const Rest* rests,
                                  std::size_t first, std::size_t last,
                                  std::vector<std::uint32_t>& maybe) {
  const RoughLimits& limits = rough_limits();
  const std::int32_t levels = limits.levels;
  const std::int32_t structure = limits.structure;
  for (std::size_t k = first; k < last; ++k) {
    if (profiles_near(query, heads[k], rests[k], levels, structure)) {
      maybe.push_back(static_cast<std::uint32_t>(k));
    }
  }
}

CopyLookSieve::CopyLookSieve(const std::vector<Entry>& entries) {
  // Most looks have one view: a table grown by doubling would hold up to twice that.
  first_point_.reserve(entries.size() + 1);
  owners_.reserve(entries.size());
  heads_.reserve(entries.size());
  rests_.reserve(entries.size());
  for (const Entry& entry : entries) {
    first_point_.push_back(heads_.size());
    if (entry.look == nullptr) continue;
    for (const media::PreparedView& view : entry.look->views) {
      if (std::optional<Point> point = point_of(view)) {
        owners_.push_back(entry.owner);
        heads_.push_back(point->head);
        rests_.push_back(point->rest);
      }
    }
  }
  first_point_.push_back(heads_.size());
}

void CopyLookSieve::pass(const std::vector<Asker>& askers,
                         std::vector<std::vector<std::size_t>>& found, WorkTeam* team) const {
  if (askers.empty()) return;
  std::size_t first = heads_.size();
  for (const Asker& asker : askers) first = std::min(first, asker.from_point);
  const std::size_t stretches = (heads_.size() - first + kPointsPerStretch - 1) / kPointsPerStretch;
  // What each stretch found, as (slot, owner): joined in stretch order afterwards, so
  // that the threads share nothing while they work.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> hits(stretches);
  const auto scan = [&](std::size_t stretch) {
    const std::size_t low = first + stretch * kPointsPerStretch;
    const std::size_t high = std::min(heads_.size(), low + kPointsPerStretch);
    std::vector<std::uint32_t> maybe;
    for (const Asker& asker : askers) {
      const std::size_t from = std::max(low, asker.from_point);
      if (from >= high) continue;
      maybe.clear();
      profiles_pass(asker.point, heads_.data(), rests_.data(), from, high, maybe);
      for (const std::uint32_t k : maybe) {
        if (near(asker.point, heads_[k], rests_[k])) {
          hits[stretch].emplace_back(asker.slot, owners_[k]);
        }
      }
    }
  };
  if (team == nullptr || stretches < 2) {
    for (std::size_t stretch = 0; stretch < stretches; ++stretch) scan(stretch);
  } else {
    team->run(stretches, scan);
  }
  for (const auto& stretch : hits) {
    for (const auto& [slot, owner] : stretch) found[slot].push_back(owner);
  }
}

void CopyLookSieve::find_near(const media::PreparedLook& query, std::size_t from_entry,
                              std::vector<std::size_t>& found, WorkTeam* team) const {
  const std::size_t from_point = first_point_[std::min(from_entry, first_point_.size() - 1)];
  std::vector<Asker> askers;
  for (const media::PreparedView& view : query.views) {
    if (std::optional<Point> point = point_of(view)) askers.push_back({*point, 0, from_point});
  }
  std::vector<std::vector<std::size_t>> one(1);
  pass(askers, one, team);
  found.insert(found.end(), one[0].begin(), one[0].end());
}

void CopyLookSieve::find_near_after(std::span<const std::size_t> entries,
                                    std::vector<std::vector<std::size_t>>& found,
                                    WorkTeam* team) const {
  found.resize(entries.size());
  for (std::vector<std::size_t>& each : found) each.clear();
  std::vector<Asker> askers;
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    const std::size_t entry = entries[slot];
    if (entry + 1 >= first_point_.size()) continue;  // no such entry: nothing after it
    for (std::size_t k = first_point_[entry]; k < first_point_[entry + 1]; ++k) {
      askers.push_back({point_at(k), slot, first_point_[entry + 1]});
    }
  }
  pass(askers, found, team);
}

}  // namespace sorvi::analysis
