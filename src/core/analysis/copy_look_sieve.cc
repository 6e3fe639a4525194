#include "core/analysis/copy_look_sieve.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace sorvi::analysis {
namespace {

// Above this many entries a pass is shared among the team's threads, this many a step.
constexpr std::size_t kEntriesPerStep = 2048;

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

template <class Rough, std::size_t kCoarse>
Rough rough_of(const StructureProfile& profile) {
  static_assert(kCoarse >= kProfileCoarsePart &&
                std::tuple_size_v<Rough> - kCoarse >=
                    std::tuple_size_v<decltype(StructureProfile::values)> - kProfileCoarsePart);
  Rough rough{};
  for (std::size_t k = 0; k < profile.values.size(); ++k) {
    const std::size_t at = k < kProfileCoarsePart ? k : k - kProfileCoarsePart + kCoarse;
    rough[at] = static_cast<std::int8_t>(
        std::lround(std::clamp(profile.values[k], -1.0F, 1.0F) / kRoughStep));
  }
  return rough;
}

std::int32_t squares_between(const std::int8_t* a, const std::int8_t* b, std::size_t count) {
  std::int32_t squares = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t difference = std::int32_t{a[k]} - b[k];
    squares += difference * difference;
  }
  return squares;
}

// Whether two rough profiles lie within `limit_squared` steps, adding the coarse part
// first and stopping there once beyond it.
template <class Rough, std::size_t kCoarse>
bool rough_within(const Rough& a, const Rough& b, std::int32_t limit_squared) {
  const std::int32_t coarse = squares_between(a.data(), b.data(), kCoarse);
  if (coarse > limit_squared) return false;
  return coarse + squares_between(a.data() + kCoarse, b.data() + kCoarse, a.size() - kCoarse) <=
         limit_squared;
}

// A limit on profiles as a limit on rough profiles, in squared steps.
std::int32_t rough_limit(double limit) {
  const double steps = (limit + kRoughRoom) / kRoughStep;
  return static_cast<std::int32_t>(std::ceil(steps * steps));
}

}  // namespace

std::optional<CopyLookSieve::Point> CopyLookSieve::point_of(const media::PreparedView& view) {
  if (!has_contrast(view)) return std::nullopt;
  const std::optional<StructureProfile> levels = finite_profile(view.coarse.cells);
  if (!levels) return std::nullopt;
  Point point;
  point.levels = rough_of<Rough, kRoughCoarse>(*levels);
  point.colours = colours_of(view);
  if (view.strong_structure) {
    const std::optional<StructureProfile> as_it_is = finite_profile(view.structure->as_it_is.cells);
    const std::optional<StructureProfile> enlarged = finite_profile(view.structure->enlarged.cells);
    // A standardised copy without numbers compares by no alignment; an enlarged one
    // without leaves the others (kept as the one as it is, which adds no pair).
    if (as_it_is) {
      point.strong = true;
      point.as_it_is = rough_of<Rough, kRoughCoarse>(*as_it_is);
      point.enlarged = enlarged ? rough_of<Rough, kRoughCoarse>(*enlarged) : point.as_it_is;
    }
  }
  return point;
}

bool CopyLookSieve::near(const Point& a, const Point& b) {
  static const std::int32_t levels_limit = rough_limit(profile_limit(media::kAlikeSimilarity));
  static const std::int32_t structure_limit = rough_limit(profile_limit(media::kAlikeStructure));
  const auto within = [](const Rough& x, const Rough& y, std::int32_t limit) {
    return rough_within<Rough, kRoughCoarse>(x, y, limit);
  };
  if (a.strong && b.strong) {
    return within(a.as_it_is, b.as_it_is, structure_limit) ||
           within(a.as_it_is, b.enlarged, structure_limit) ||
           within(a.enlarged, b.as_it_is, structure_limit);
  }
  return colours_within(a.colours, b.colours) && within(a.levels, b.levels, levels_limit);
}

CopyLookSieve::CopyLookSieve(const std::vector<Entry>& entries) {
  // Most looks have one view: a table grown by doubling would hold up to twice that.
  first_point_.reserve(entries.size() + 1);
  owners_.reserve(entries.size());
  points_.reserve(entries.size());
  for (const Entry& entry : entries) {
    first_point_.push_back(points_.size());
    if (entry.look == nullptr) continue;
    for (const media::PreparedView& view : entry.look->views) {
      if (std::optional<Point> point = point_of(view)) {
        owners_.push_back(entry.owner);
        points_.push_back(std::move(*point));
      }
    }
  }
  first_point_.push_back(points_.size());
}

void CopyLookSieve::find_near(const media::PreparedLook& query, std::size_t from_entry,
                              std::vector<std::size_t>& found, WorkTeam* team) const {
  const std::size_t start = first_point_[std::min(from_entry, first_point_.size() - 1)];
  for (const media::PreparedView& view : query.views) {
    const std::optional<Point> point = point_of(view);
    if (!point) continue;
    const auto pass = [&](std::size_t first, std::size_t last, std::vector<std::size_t>& into) {
      for (std::size_t k = first; k < last; ++k) {
        if (near(*point, points_[k])) into.push_back(owners_[k]);
      }
    };
    const std::size_t count = points_.size() - start;
    if (team == nullptr || count <= kEntriesPerStep) {
      pass(start, points_.size(), found);
      continue;
    }
    std::vector<std::vector<std::size_t>> steps((count + kEntriesPerStep - 1) / kEntriesPerStep);
    team->run(steps.size(), [&](std::size_t step) {
      pass(start + step * kEntriesPerStep, start + std::min(count, (step + 1) * kEntriesPerStep),
           steps[step]);
    });
    for (const std::vector<std::size_t>& step : steps) {
      found.insert(found.end(), step.begin(), step.end());
    }
  }
}

}  // namespace sorvi::analysis
