#include "core/analysis/best_copy_groups.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "core/analysis/grouping.h"
#include "core/analysis/quality.h"
#include "core/analysis/same_look_index.h"
#include "core/analysis/work_team.h"
#include "core/media/look_comparison.h"

namespace sorvi::analysis {
namespace {

// Below this many rows left a best copy is tested against them on this thread; above
// it, this many a step from a shared counter.
constexpr std::size_t kParallelRowsLeft = 1024;
constexpr std::size_t kRowsPerStep = 128;
// Below this many members every pair is tested: a tree would cost more than it saves.
constexpr std::size_t kIndexedMembers = 48;

// The members not grouped yet that may be copies of some of the given ones. Without the
// looks (or in a small component) that is every member left; with them, on the strict
// look only those the index finds, on the look for copies every member left whose hash
// has detail. Rows without a look are copies of nothing, and never found. One thread.
class CopyCandidates {
 public:
  CopyCandidates(std::span<const std::size_t> members, const SecondLook& looks,
                 std::span<const std::uint8_t> has_detail)
      : members_(members), looks_(looks), has_detail_(has_detail), seen_(members.size(), 0) {
    indexed_ = looks.gives_looks() && members.size() >= kIndexedMembers;
    if (!indexed_) {
      left_.resize(members.size());
      std::iota(left_.begin(), left_.end(), std::size_t{0});
      return;
    }
    std::vector<SameLookIndex::Entry> entries;
    for (std::size_t k = 0; k < members.size(); ++k) {
      const media::PreparedLook* look = looks.look(members[k]);
      if (look == nullptr) continue;
      if (has_detail[members[k]] != 0) left_.push_back(k);
      for (const media::PreparedView& view : look->views) {
        if (media::has_something_to_compare(view)) entries.push_back({k, view.blocks});
      }
    }
    index_.emplace(std::move(entries));
  }

  // The candidates of the members `of` (member numbers), each once, in `out`.
  void find(std::span<const std::size_t> of, const std::vector<std::uint8_t>& grouped,
            std::vector<std::size_t>& out) {
    out.clear();
    const bool all_left =
        !indexed_ || std::any_of(of.begin(), of.end(), [&](std::size_t k) {
          return has_detail_[members_[k]] != 0 && looks_.look(members_[k]) != nullptr;
        });
    if (all_left) {
      std::erase_if(left_, [&](std::size_t k) { return grouped[k] != 0; });
      out = left_;
    }
    if (!indexed_) return;
    ++stamp_;
    for (std::size_t k : out) seen_[k] = stamp_;
    for (const std::size_t k : of) {
      const media::PreparedLook* look = looks_.look(members_[k]);
      if (look == nullptr) continue;
      for (const media::PreparedView& view : look->views) {
        if (!media::has_something_to_compare(view)) continue;
        index_->visit_near(view.blocks, [&](std::size_t found) {
          if (grouped[found] != 0 || seen_[found] == stamp_) return;
          seen_[found] = stamp_;
          out.push_back(found);
        });
      }
    }
  }

 private:
  const std::span<const std::size_t> members_;
  const SecondLook& looks_;
  const std::span<const std::uint8_t> has_detail_;
  bool indexed_ = false;
  // Member numbers not grouped yet, ascending: every one without the index, those with
  // a look and a hash with detail with it.
  std::vector<std::size_t> left_;
  std::optional<SameLookIndex> index_;
  // Members already found in this find(), by stamp.
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
};

}  // namespace

std::vector<RowGroup> best_copy_groups(std::span<const MediaRow> rows,
                                       std::span<const std::size_t> members,
                                       const SecondLook& looks, const CopyTest& copies,
                                       std::span<const std::uint8_t> has_detail,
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
  CopyCandidates candidates_of(members, looks, has_detail);
  std::vector<std::size_t> candidates;  // member numbers
  std::vector<std::uint8_t> is_copy;
  std::vector<RowGroup> groups;
  // One team for the whole component: a loop per best copy is too short to start
  // threads for.
  std::optional<WorkTeam> team;
  if (threads > 1 && count >= kParallelRowsLeft) team.emplace(threads);
  for (const std::size_t centre : order) {
    if (grouped[centre] != 0) continue;  // a copy of a better one
    grouped[centre] = 1;
    candidates_of.find(std::span(&centre, 1), grouped, candidates);
    is_copy.assign(candidates.size(), 0);
    const auto test = [&](std::size_t k) {
      is_copy[k] = copies(members[centre], members[candidates[k]]) ? 1 : 0;
    };
    if (!team || candidates.size() < kParallelRowsLeft) {
      for (std::size_t k = 0; k < candidates.size(); ++k) test(k);
    } else {
      team->run((candidates.size() + kRowsPerStep - 1) / kRowsPerStep, [&](std::size_t step) {
        const std::size_t end = std::min(candidates.size(), (step + 1) * kRowsPerStep);
        for (std::size_t k = step * kRowsPerStep; k < end; ++k) test(k);
      });
    }
    std::vector<std::size_t> group{centre};
    std::vector<std::size_t> made_from;  // the copies in colour
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (is_copy[k] == 0) continue;
      group.push_back(candidates[k]);
      grouped[candidates[k]] = 1;
      if (grey[candidates[k]] == 0) made_from.push_back(candidates[k]);
    }
    // A copy turned grey keeps the grey levels of the copy in colour it was made from,
    // which need not be the best one (a more saturated copy may be best): it joins the
    // group of that copy.
    if (!made_from.empty()) {
      candidates_of.find(made_from, grouped, candidates);
      for (const std::size_t k : candidates) {
        if (grey[k] == 0) continue;
        const bool joins = std::any_of(made_from.begin(), made_from.end(), [&](std::size_t m) {
          return copies(members[m], members[k]);
        });
        if (joins) {
          group.push_back(k);
          grouped[k] = 1;
        }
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
