/*
 * Makes place labels and picks the one that names a group, in two ways. PlaceSpellings gathers
 * counts over many calls and takes labels that differ only in case as one place, while
 * dominant_place_label counts one group of rows at once and keeps such labels apart.
 */
#include "core/analysis/place_label.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"

namespace sorvi::analysis {

std::optional<std::string> place_label(std::optional<std::string_view> city,
                                       std::optional<std::string_view> country) {
  const std::string_view c = city ? trim(*city) : std::string_view();
  const std::string_view k = country ? trim(*country) : std::string_view();
  if (!c.empty() && !k.empty()) return fmt::format("{}, {}", c, k);
  if (!c.empty()) return std::string(c);
  if (!k.empty()) return std::string(k);
  return std::nullopt;
}

std::string place_key(std::string_view label) { return to_lower(label); }

std::string PlaceSpellings::add(std::string_view label, std::size_t items) {
  std::string key = place_key(label);
  Place& place = places_[key];
  auto known = std::ranges::find_if(place.spellings,
                                    [&](const auto& entry) { return entry.first == label; });
  if (known == place.spellings.end()) {
    place.spellings.emplace_back(std::string(label), 0);
    known = std::prev(place.spellings.end());
  }
  known->second += items;
  const auto at = static_cast<std::size_t>(known - place.spellings.begin());
  // Only the count just raised can overtake the best, so one comparison keeps it current. The
  // strict test leaves a tie with the earlier leader: after two items of "Rome" and two of "ROME",
  // "Rome" still names the place, and a third "ROME" takes over.
  if (known->second > place.spellings[place.best].second) place.best = at;
  return key;
}

// The result can be `key` itself, so the caller's string must outlive it; a stored spelling may
// move at the next add().
const std::string& PlaceSpellings::spelling(const std::string& key) const {
  const auto found = places_.find(key);
  if (found == places_.end() || found->second.spellings.empty()) return key;
  return found->second.spellings[found->second.best].first;
}

std::optional<std::string> dominant_place_label(std::span<const MediaRow> rows,
                                                std::span<const std::size_t> members) {
  // Counts in order of first appearance, so that ties go to the earliest label.
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  // The keys here and in `counts` view the rows' own strings; only the winner is copied, on
  // return.
  std::unordered_map<std::string_view, std::size_t> slot_of;
  for (std::size_t member : members) {
    const std::optional<std::string>& label = rows[member].place_label;
    if (!label) continue;
    auto [slot, added] = slot_of.try_emplace(*label, counts.size());
    if (added) counts.emplace_back(*label, 0);
    ++counts[slot->second].second;
  }
  const std::pair<std::string_view, std::size_t>* best = nullptr;
  for (const auto& entry : counts) {
    if (best == nullptr || entry.second > best->second) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return std::string(best->first);
}

}  // namespace sorvi::analysis
