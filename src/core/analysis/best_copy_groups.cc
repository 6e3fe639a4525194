#include "core/analysis/best_copy_groups.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

#include "core/analysis/copy_look_sieve.h"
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
// Below this many members a member whose hash has detail is tested against every member
// left whose hash has detail: the copies' sieve would cost more memory than its pass saves
// time.
constexpr std::size_t kSievedMembers = 256;
// The strict look's index drops the members grouped after a number of finds of a
// sixteenth of the views it holds: a find reads some tenth of them, so dropping costs
// far less than the finds between, which read about half the views they read without.
constexpr std::size_t kFindsPerForget = 16;
// The copies' sieve is asked about this many best copies to come at once, in one pass
// that reads each stretch of its looks once for all of them.
constexpr std::size_t kLookAhead = 256;

// The members not grouped yet that may be copies of some of the given ones. Without the
// looks (or in a small component) that is every member left; with them, those the
// strict look's index finds and, for a member whose hash has detail, those with a look
// and a hash with detail the copies' sieve finds (every one in a component too small for
// the sieve). Rows without a look are copies of nothing, and never found. One thread.
class CopyCandidates {
 public:
  // `order` is the order in which the members are taken as best copies; `team`, when
  // given, shares the copies' sieve's passes. Both must outlive this object.
  // `grey` tells by member number which members are colourless.
  CopyCandidates(std::span<const std::size_t> members, const SecondLook& looks,
                 std::span<const std::uint8_t> has_detail, std::span<const std::uint8_t> grey,
                 std::span<const std::size_t> order, WorkTeam* team)
      : members_(members),
        looks_(looks),
        has_detail_(has_detail),
        grey_(grey),
        order_(order),
        team_(team),
        slot_of_(members.size(), kNoSlot),
        position_of_(members.size(), 0),
        seen_(members.size(), 0) {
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
      for (const media::PreparedView& view : look->views) {
        if (media::has_something_to_compare(view)) entries.push_back({k, view.blocks});
      }
    }
    same_.emplace(std::move(entries));
    if (members.size() < kSievedMembers) {
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (sieved(k)) left_.push_back(k);
      }
      return;
    }
    // In the order the best copies are taken, one entry a member: members before the
    // best copy taken are all grouped, so a pass starts after it.
    // The grey copies of a group's copies in colour are sought among the grey members
    // alone, in a sieve of their own.
    std::vector<CopyLookSieve::Entry> in_order;
    std::vector<CopyLookSieve::Entry> grey_in_order;
    for (std::size_t at = 0; at < order.size(); ++at) {
      const std::size_t k = order[at];
      position_of_[k] = at;
      const media::PreparedLook* look = has_detail[members[k]] != 0 ? looks.look(members[k]) : nullptr;
      in_order.push_back({k, look});
      grey_in_order.push_back({k, grey[k] != 0 ? look : nullptr});
    }
    copies_.emplace(in_order);
    grey_copies_.emplace(grey_in_order);
  }

  // Which members find() seeks among.
  enum class Among { kAll, kGrey };

  // The candidates of the members `of` (member numbers), each once, in ascending order,
  // in `out`.
  void find(std::span<const std::size_t> of, const std::vector<std::uint8_t>& grouped,
            std::vector<std::size_t>& out, Among among = Among::kAll) {
    out.clear();
    if (!indexed_) {
      std::erase_if(left_, [&](std::size_t k) { return grouped[k] != 0; });
      out = left_;
      return;
    }
    ++stamp_;
    // Members grouped are never candidates again: the strict look's index drops them
    // now and then, so that its passes read fewer views as the groups grow.
    if (++finds_since_forget_ > same_->size() / kFindsPerForget) {
      same_->forget([&](std::size_t member) { return grouped[member] != 0; });
      finds_since_forget_ = 0;
    }
    const auto take = [&](std::size_t found) {
      if (grouped[found] != 0 || seen_[found] == stamp_) return;
      if (among == Among::kGrey && grey_[found] == 0) return;
      seen_[found] = stamp_;
      out.push_back(found);
    };
    for (const std::size_t k : of) {
      const media::PreparedLook* look = looks_.look(members_[k]);
      if (look == nullptr) continue;
      // A pair of hashes with detail is judged on the look for copies, any other on the
      // strict look: the copies' sieve holds only members whose hash has detail.
      if (has_detail_[members_[k]] != 0) {
        // What was found ahead for a best copy covers the members after it, all that
        // are left when it is taken; for another member (a copy in colour whose grey
        // copies are sought) the pass starts after the best copy taken.
        if (!copies_) {
          std::erase_if(left_, [&](std::size_t m) { return grouped[m] != 0; });
          for (const std::size_t found : left_) take(found);
        } else if (ahead(k)) {
          for (const std::size_t found : ahead_[slot_of_[k]]) take(found);
        } else {
          near_.clear();
          const CopyLookSieve& sieve = among == Among::kGrey ? *grey_copies_ : *copies_;
          sieve.find_near(*look, position_of_[taken_] + 1, near_, team_);
          for (const std::size_t found : near_) take(found);
        }
      }
      if (ahead(k)) {
        for (const std::size_t found : ahead_same_[slot_of_[k]]) take(found);
        continue;
      }
      for (const media::PreparedView& view : look->views) {
        if (!media::has_something_to_compare(view)) continue;
        same_->visit_near(view.blocks, take);
      }
    }
    std::sort(out.begin(), out.end());
  }

  // Tells that `member` is the next best copy to be taken (members before it in the
  // order are all grouped). When the copies' sieve was not asked about it yet, asks it
  // about it and the next kLookAhead - 1 members with detail left in the order, on the
  // team's threads, and keeps what it finds: most of them are taken as best copies in
  // turn.
  void taking(std::size_t member, const std::vector<std::uint8_t>& grouped) {
    taken_ = member;
    if (!copies_ || slot_of_[member] != kNoSlot || !sieved(member)) return;
    for (const std::size_t k : ahead_of_) slot_of_[k] = kNoSlot;
    ahead_of_.clear();
    while (next_ < order_.size() && order_[next_] != member) ++next_;
    for (std::size_t at = next_; at < order_.size() && ahead_of_.size() < kLookAhead; ++at) {
      const std::size_t k = order_[at];
      if (grouped[k] != 0 || !sieved(k)) continue;
      slot_of_[k] = static_cast<std::uint32_t>(ahead_of_.size());
      ahead_of_.push_back(k);
    }
    std::vector<std::size_t> entries;  // the sieve's, in the order of the best copies
    for (const std::size_t k : ahead_of_) entries.push_back(position_of_[k]);
    copies_->find_near_after(entries, ahead_, team_);
    // And what the strict look's index finds for them, on the same threads.
    ahead_same_.resize(ahead_of_.size());
    const auto visit = [&](std::size_t slot) {
      std::vector<std::size_t>& same = ahead_same_[slot];
      same.clear();
      for (const media::PreparedView& view : looks_.look(members_[ahead_of_[slot]])->views) {
        if (!media::has_something_to_compare(view)) continue;
        same_->visit_near(view.blocks, [&](std::size_t found) { same.push_back(found); });
      }
    };
    if (team_ == nullptr) {
      for (std::size_t slot = 0; slot < ahead_of_.size(); ++slot) visit(slot);
    } else {
      team_->run(ahead_of_.size(), visit);
    }
  }

 private:
  static constexpr std::uint32_t kNoSlot = UINT32_MAX;

  // Whether what the member finds was asked ahead: it is the best copy taken, and was
  // among those asked about when it was taken.
  bool ahead(std::size_t member) const {
    return copies_ && member == taken_ && slot_of_[member] != kNoSlot;
  }

  // Whether the copies' sieve is asked about the member: one with a look whose hash has
  // detail (the others are copies on the strict look alone).
  bool sieved(std::size_t member) const {
    return has_detail_[members_[member]] != 0 && looks_.look(members_[member]) != nullptr;
  }

  const std::span<const std::size_t> members_;
  const SecondLook& looks_;
  const std::span<const std::uint8_t> has_detail_;
  const std::span<const std::uint8_t> grey_;
  const std::span<const std::size_t> order_;
  WorkTeam* const team_;
  // What the copies' sieve found for the members asked about ahead, by slot; the slot
  // of each member, or kNoSlot; where in the order the next look ahead starts.
  std::vector<std::vector<std::size_t>> ahead_;
  std::vector<std::vector<std::size_t>> ahead_same_;  // what the strict look's index found
  std::vector<std::size_t> ahead_of_;
  std::vector<std::uint32_t> slot_of_;
  std::size_t next_ = 0;
  std::vector<std::size_t> position_of_;  // of each member in the order
  std::size_t taken_ = 0;                 // the best copy taken last
  bool indexed_ = false;
  // Member numbers not grouped yet, ascending: every one without the looks searched,
  // those the copies' sieve would hold in a component too small for it.
  std::vector<std::size_t> left_;
  std::optional<SameLookIndex> same_;
  std::size_t finds_since_forget_ = 0;
  std::optional<CopyLookSieve> copies_;
  std::optional<CopyLookSieve> grey_copies_;  // of the grey members alone
  std::vector<std::size_t> near_;  // what the copies' sieve found for one member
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

  // One team for the whole component: a loop per best copy is too short to start
  // threads for.
  std::optional<WorkTeam> team;
  if (threads > 1 && count >= kParallelRowsLeft) team.emplace(threads);
  std::vector<std::uint8_t> grouped(count, 0);
  CopyCandidates candidates_of(members, looks, has_detail, grey, order, team ? &*team : nullptr);
  // Grey members not grouped yet: while there are none, no copy in colour has grey
  // copies left to seek.
  std::size_t grey_left = static_cast<std::size_t>(std::count(grey.begin(), grey.end(), 1));
  const auto mark_grouped = [&](std::size_t k) {
    grouped[k] = 1;
    if (grey[k] != 0) --grey_left;
  };
  std::vector<std::size_t> candidates;  // member numbers
  std::vector<std::uint8_t> is_copy;
  std::vector<RowGroup> groups;
  for (const std::size_t centre : order) {
    if (grouped[centre] != 0) continue;  // a copy of a better one
    candidates_of.taking(centre, grouped);
    mark_grouped(centre);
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
      mark_grouped(candidates[k]);
      if (grey[candidates[k]] == 0) made_from.push_back(candidates[k]);
    }
    // A copy turned grey keeps the grey levels of the copy in colour it was made from,
    // which need not be the best one (a more saturated copy may be best): it joins the
    // group of that copy.
    if (!made_from.empty() && grey_left != 0) {
      candidates_of.find(made_from, grouped, candidates, CopyCandidates::Among::kGrey);
      for (const std::size_t k : candidates) {
        if (grey[k] == 0) continue;
        const bool joins = std::any_of(made_from.begin(), made_from.end(), [&](std::size_t m) {
          return copies(members[m], members[k]);
        });
        if (joins) {
          group.push_back(k);
          mark_grouped(k);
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
