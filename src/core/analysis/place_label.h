#pragma once
// The place of a media item as one label, and the label a group of items shares most.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/analysis/media_row.h"

namespace sorvi::analysis {

// "City, Country" from the trimmed texts when both are non-empty; the non-empty one
// alone when only one is; none otherwise. An absent text counts as empty.
std::optional<std::string> place_label(std::optional<std::string_view> city,
                                       std::optional<std::string_view> country);

// The place label that occurs most often (exact, case-sensitive comparison) among the
// rows at `members`; none when none of them has one. Of labels that share the highest
// count, the first to appear wins.
std::optional<std::string> dominant_place_label(std::span<const MediaRow> rows,
                                                std::span<const std::size_t> members);

}  // namespace sorvi::analysis
