#pragma once
// The place of a media item as one label, and the label a group of items shares most.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/analysis/media_row.h"

namespace sorvi::analysis {

// "City, Country" from the trimmed texts when both are non-empty; the non-empty one
// alone when only one is; none otherwise. An absent text counts as empty.
std::optional<std::string> place_label(std::optional<std::string_view> city,
                                       std::optional<std::string_view> country);

// What makes two labels one place: the label lower-cased (full Unicode), so that
// "Washington, USA" and "WASHINGTON, USA" are one place wherever places are counted,
// grouped or listed.
std::string place_key(std::string_view label);

// The spellings each place is written in: the place is named by the spelling most of
// its items carry (of equal counts, the first seen). One thread at a time.
class PlaceSpellings {
 public:
  // Counts `items` items of the place under `label`; returns the place's key.
  std::string add(std::string_view label, std::size_t items = 1);
  // The spelling that names the place of `key` (the key itself when never added).
  const std::string& spelling(const std::string& key) const;

 private:
  struct Place {
    std::vector<std::pair<std::string, std::size_t>> spellings;  // in order first seen
    std::size_t best = 0;
  };
  std::unordered_map<std::string, Place> places_;
};

// The place label that occurs most often (exact, case-sensitive comparison) among the
// rows at `members`; none when none of them has one. Of labels that share the highest
// count, the first to appear wins.
std::optional<std::string> dominant_place_label(std::span<const MediaRow> rows,
                                                std::span<const std::size_t> members);

}  // namespace sorvi::analysis
