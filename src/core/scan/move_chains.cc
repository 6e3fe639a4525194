#include "core/scan/move_chains.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace sorvi::scan {
namespace {

// The renames by one of their ends' paths, each list in the order they happened.
using MoveIndex = std::unordered_map<std::string_view, std::vector<std::size_t>>;

// The first rename after `after` whose indexed end is `path` or a folder above it; none
// when there is none. A batch may hold thousands of renames, so the path's own folders
// are looked up rather than every later rename compared.
std::optional<std::size_t> first_after(const MoveIndex& index, std::string_view path,
                                       std::size_t after) {
  std::optional<std::size_t> first;
  std::size_t end = path.size();
  while (end > 0 && end != std::string_view::npos) {
    const auto found = index.find(path.substr(0, end));
    if (found != index.end()) {
      const auto later = std::upper_bound(found->second.begin(), found->second.end(), after);
      if (later != found->second.end() && (!first || *later < *first)) first = *later;
    }
    end = path.rfind('/', end - 1);
  }
  return first;
}

}  // namespace

std::vector<std::optional<std::string>> final_paths(
    const std::vector<std::pair<std::string, std::string>>& moves) {
  MoveIndex by_source;
  MoveIndex by_destination;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    by_source[moves[i].first].push_back(i);
    by_destination[moves[i].second].push_back(i);
  }
  std::vector<std::optional<std::string>> finals;
  finals.reserve(moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    std::optional<std::string> at = moves[i].second;
    for (std::size_t step = i;;) {
      const std::optional<std::size_t> moved = first_after(by_source, *at, step);
      const std::optional<std::size_t> replaced = first_after(by_destination, *at, step);
      if (replaced && (!moved || *replaced < *moved)) {
        at.reset();
        break;
      }
      if (!moved) break;
      const auto& [from, to] = moves[*moved];
      *at = to + at->substr(from.size());
      step = *moved;
    }
    finals.push_back(std::move(at));
  }
  return finals;
}

}  // namespace sorvi::scan
