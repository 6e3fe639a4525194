#include "core/analysis/best_copy_groups.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "core/analysis/grouping.h"
#include "core/analysis/work_team.h"
#include "core/analysis/quality.h"

namespace sorvi::analysis {
namespace {

// Below this many rows left a best copy is tested against them on this thread; above
// it, this many a step from a shared counter.
constexpr std::size_t kParallelRowsLeft = 1024;
constexpr std::size_t kRowsPerStep = 128;

}  // namespace

std::vector<RowGroup> best_copy_groups(std::span<const MediaRow> rows,
                                       std::span<const std::size_t> members,
                                       const SecondLook& looks, const CopyTest& copies,
                                       unsigned threads) {
  const std::size_t count = members.size();
  std::vector<std::uint8_t> grey(count);
  for (std::size_t k = 0; k < count; ++k) grey[k] = looks.colourless(members[k]) ? 1 : 0;
  // Every row asked about is a member: its colour is known without asking again.
  const ColourlessTest colourless = [&](std::size_t row) {
    const auto found = std::lower_bound(members.begin(), members.end(), row);
    return found != members.end() && *found == row &&
           grey[static_cast<std::size_t>(found - members.begin())] != 0;
  };
  std::vector<std::size_t> order(count);  // member numbers, best first
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ranks_before(rows, members[a], members[b], colourless);
  });

  std::vector<std::uint8_t> grouped(count, 0);
  std::vector<std::size_t> left(count);  // member numbers not grouped yet, ascending
  std::iota(left.begin(), left.end(), std::size_t{0});
  std::vector<std::uint8_t> is_copy;
  std::vector<RowGroup> groups;
  // One team for the whole component: a loop per best copy is too short to start
  // threads for.
  std::optional<WorkTeam> team;
  if (threads > 1 && count >= kParallelRowsLeft) team.emplace(threads);
  for (const std::size_t centre : order) {
    if (grouped[centre] != 0) continue;  // a copy of a better one
    grouped[centre] = 1;
    std::erase_if(left, [&](std::size_t k) { return grouped[k] != 0; });
    is_copy.assign(left.size(), 0);
    const auto test = [&](std::size_t k) {
      is_copy[k] = copies(members[centre], members[left[k]]) ? 1 : 0;
    };
    if (!team || left.size() < kParallelRowsLeft) {
      for (std::size_t k = 0; k < left.size(); ++k) test(k);
    } else {
      team->run((left.size() + kRowsPerStep - 1) / kRowsPerStep, [&](std::size_t step) {
        const std::size_t end = std::min(left.size(), (step + 1) * kRowsPerStep);
        for (std::size_t k = step * kRowsPerStep; k < end; ++k) test(k);
      });
    }
    std::vector<std::size_t> group{centre};
    for (std::size_t k = 0; k < left.size(); ++k) {
      if (is_copy[k] == 0) continue;
      group.push_back(left[k]);
      grouped[left[k]] = 1;
    }
    // A copy turned grey keeps the grey levels of the copy in colour it was made from,
    // which need not be the best one (a more saturated copy may be best): it joins the
    // group of that copy.
    const std::size_t copies_found = group.size();
    for (std::size_t k = 0; k < left.size(); ++k) {
      if (grouped[left[k]] != 0 || grey[left[k]] == 0) continue;
      const bool joins = std::any_of(group.begin() + 1, group.begin() + copies_found,
                                     [&](std::size_t made_from) {
                                       return grey[made_from] == 0 &&
                                              copies(members[made_from], members[left[k]]);
                                     });
      if (joins) {
        group.push_back(left[k]);
        grouped[left[k]] = 1;
      }
    }
    if (group.size() < 2) continue;
    std::vector<std::size_t> group_rows;
    for (std::size_t k : group) group_rows.push_back(members[k]);
    std::sort(group_rows.begin(), group_rows.end());
    const std::size_t original = *pick_original(rows, group_rows, colourless);
    groups.push_back({std::move(group_rows), original});
  }
  return groups;
}

}  // namespace sorvi::analysis
