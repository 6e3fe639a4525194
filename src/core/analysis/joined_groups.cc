#include "core/analysis/joined_groups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "core/analysis/look_batches.h"
#include "core/analysis/quality.h"
#include "core/analysis/row_sets.h"

namespace sorvi::analysis {
namespace {

// The kinds in the order their groups are listed.
enum class Kind { kExact = 0, kNear = 1, kBurst = 2 };

constexpr std::string_view reason_of(Kind kind) {
  switch (kind) {
    case Kind::kExact:
      return kExactDuplicate;
    case Kind::kNear:
      return kNearDuplicate;
    case Kind::kBurst:
      return kBurst;
  }
  return kExactDuplicate;
}

// A joined group while it is gathered: the place of its first group of each kind in
// that kind's list, and its rows.
struct Gathered {
  std::array<std::optional<std::size_t>, 3> first_place;
  std::vector<std::size_t> members;
};

bool has_burst(const Gathered& group) {
  return group.first_place[static_cast<std::size_t>(Kind::kBurst)].has_value();
}

// A burst takes three shots or more; a photo with its edits, which keep its capture time,
// is one picture, not a burst.
constexpr std::size_t kFewestBurstPictures = 3;

// Files of one capture second written within this many seconds of each other are shots
// of one burst, not a shot and its edit or copy.
constexpr std::int64_t kWrittenTogetherSeconds = 60;

// A burst when a burst is among its groups and its rows show three shots or more:
// pictures with a file that marks itself neither as a copy nor as an edit; exact
// copies when its members are one file's content (the near-duplicate group of identical
// files adds nothing to their exact group); else near duplicates. `picture_of` gives the
// picture of each member, in the order of the group's members.
Kind kind_of(std::span<const MediaRow> rows, const Gathered& group,
             std::span<const std::size_t> picture_of) {
  if (has_burst(group)) {
    std::vector<std::size_t> pictures;
    for (std::size_t k = 0; k < picture_of.size(); ++k) {
      const MediaRow& row = rows[group.members[k]];
      if (!row.marked_as_copy && !row.edited_by_software) pictures.push_back(picture_of[k]);
    }
    std::sort(pictures.begin(), pictures.end());
    if (std::unique(pictures.begin(), pictures.end()) - pictures.begin() >=
        static_cast<std::ptrdiff_t>(kFewestBurstPictures)) {
      return Kind::kBurst;
    }
  }
  const std::optional<std::string>& hash = rows[group.members.front()].file_hash;
  const bool one_content = hash && std::all_of(group.members.begin(), group.members.end(),
                                               [&](std::size_t at) { return rows[at].file_hash == hash; });
  return one_content ? Kind::kExact : Kind::kNear;
}

// Shots of a burst all have capture times; an edit or copy joined to one may not, and
// then comes after them.
void sort_by_time(std::span<const MediaRow> rows, std::vector<std::size_t>& members) {
  std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
    const auto& time_a = rows[a].captured_at;
    const auto& time_b = rows[b].captured_at;
    if (time_a.has_value() != time_b.has_value()) return time_a.has_value();
    return time_a && *time_a < *time_b;
  });
}

std::optional<std::uint64_t> hash_of(const MediaRow& row) {
  return row.near_hash ? row.near_hash : row.burst_hash;
}

Confidence confidence_of(std::span<const MediaRow> rows, const JoinedGroup& group) {
  const MediaRow& keeper = rows[group.keeper];
  std::uint32_t farthest = 0;
  for (std::size_t at : group.members) {
    const MediaRow& member = rows[at];
    if (at == group.keeper || (member.file_hash && member.file_hash == keeper.file_hash)) {
      continue;
    }
    const std::optional<std::uint64_t> a = hash_of(keeper);
    const std::optional<std::uint64_t> b = hash_of(member);
    // Rows without a hash to compare are as far apart as the analysis can tell.
    farthest = std::max(farthest, a && b ? static_cast<std::uint32_t>(std::popcount(*a ^ *b))
                                         : std::uint32_t{64});
  }
  if (farthest <= kHighConfidenceBits) return Confidence::kHigh;
  if (farthest <= kMediumConfidenceBits) return Confidence::kMedium;
  return Confidence::kLow;
}

// Which near-duplicate groups have rows in two bursts or more. A picture and its copies
// belong to one moment: such a group joins shots of different moments through a pair
// the look took for copies, and joining it would put them all in one group. It is left
// out; its rows stay in their bursts.
std::vector<bool> near_groups_across_bursts(std::size_t row_count,
                                            const std::vector<RowGroup>& near,
                                            const std::vector<RowGroup>& bursts) {
  constexpr std::size_t kNoBurst = static_cast<std::size_t>(-1);
  std::vector<std::size_t> burst_of(row_count, kNoBurst);
  for (std::size_t k = 0; k < bursts.size(); ++k) {
    for (std::size_t at : bursts[k].members) burst_of[at] = k;
  }
  std::vector<bool> across(near.size(), false);
  for (std::size_t k = 0; k < near.size(); ++k) {
    std::size_t seen = kNoBurst;
    for (std::size_t at : near[k].members) {
      if (burst_of[at] == kNoBurst) continue;
      if (seen != kNoBurst && seen != burst_of[at]) across[k] = true;
      seen = burst_of[at];
    }
  }
  return across;
}

// Whether two files that look like copies of each other show one picture rather than
// two shots of one burst: a copy that lost its capture time shows the picture of the
// file it was made from; files of other capture times are other shots; of one second,
// an edit or a copy is written well after its shot, while the shots of a burst are
// written together.
bool one_picture(const MediaRow& a, const MediaRow& b) {
  if (!a.shot_time_known || !b.shot_time_known) return true;
  if (a.captured_at != b.captured_at) return false;
  return !a.file_time || !b.file_time ||
         std::abs(*a.file_time - *b.file_time) > kWrittenTogetherSeconds;
}

// Calls `moment(members)` for each two or more members of a group of one capture time.
template <class Moment>
void for_each_moment(std::span<const MediaRow> rows, std::span<const std::size_t> members,
                     Moment&& moment) {
  std::vector<std::size_t> by_time(members.begin(), members.end());
  sort_by_time(rows, by_time);
  for (std::size_t first = 0; first < by_time.size();) {
    std::size_t end = first + 1;
    while (end < by_time.size() && rows[by_time[end]].captured_at &&
           rows[by_time[end]].captured_at == rows[by_time[first]].captured_at) {
      ++end;
    }
    if (end - first > 1) moment(std::span<const std::size_t>(by_time).subspan(first, end - first));
    first = end;
  }
}

// Joins in `pictures` the members of one group that show one picture by their times
// (one_picture) and look like copies of each other: an edit made with the camera's
// metadata keeps its shot's capture time, and may be farther from it by hash than the
// threshold that made near duplicates, or sit in a near-duplicate group beside other
// shots.
void join_copies_of_one_moment(std::span<const MediaRow> rows,
                               std::span<const std::size_t> members, const SecondLook& looks,
                               RowSets& pictures) {
  for_each_moment(rows, members, [&](std::span<const std::size_t> moment) {
    for (std::size_t i = 0; i < moment.size(); ++i) {
      for (std::size_t j = i + 1; j < moment.size(); ++j) {
        const std::size_t a = moment[i];
        const std::size_t b = moment[j];
        if (pictures.find(a) == pictures.find(b) || !one_picture(rows[a], rows[b])) continue;
        if (looks.alike(a, b, Scrutiny::kCopy)) {
          const std::size_t pair[] = {a, b};
          pictures.join(pair);
        }
      }
    }
  });
}

}  // namespace

std::string_view confidence_text(Confidence confidence) {
  switch (confidence) {
    case Confidence::kHigh:
      return "high";
    case Confidence::kMedium:
      return "medium";
    case Confidence::kLow:
      return "low";
  }
  return "low";
}

Result<std::vector<JoinedGroup>> join_groups(std::span<const MediaRow> rows,
                                             const std::vector<RowGroup>& exact,
                                             const std::vector<RowGroup>& near,
                                             const std::vector<RowGroup>& bursts,
                                             SecondLook& looks) {
  // Rows of one exact or near-duplicate group show one picture; groups sharing a row
  // are one group.
  RowSets pictures(rows.size());
  RowSets joined(rows.size());
  const std::vector<bool> bridging = near_groups_across_bursts(rows.size(), near, bursts);
  const std::pair<Kind, const std::vector<RowGroup>*> kinds[] = {
      {Kind::kExact, &exact}, {Kind::kNear, &near}, {Kind::kBurst, &bursts}};
  for (const auto& [kind, groups] : kinds) {
    for (std::size_t k = 0; k < groups->size(); ++k) {
      if (kind == Kind::kNear && bridging[k]) continue;
      const RowGroup& group = (*groups)[k];
      joined.join(group.members);
      if (kind == Kind::kExact) pictures.join(group.members);
      if (kind != Kind::kNear) continue;
      // A near-duplicate group is its original's copies and edits, and perhaps other
      // shots of its moment that look as alike.
      for (std::size_t at : group.members) {
        if (!one_picture(rows[group.best], rows[at])) continue;
        const std::size_t pair[] = {group.best, at};
        pictures.join(pair);
      }
    }
  }
  std::unordered_map<std::size_t, std::size_t> slot_of;  // joined set -> gathered
  std::vector<Gathered> gathered;
  std::vector<bool> placed(rows.size(), false);
  for (const auto& [kind, groups] : kinds) {
    for (std::size_t place = 0; place < groups->size(); ++place) {
      if (kind == Kind::kNear && bridging[place]) continue;
      const RowGroup& group = (*groups)[place];
      const auto [slot, added] = slot_of.try_emplace(joined.find(group.members.front()),
                                                     gathered.size());
      if (added) gathered.emplace_back();
      Gathered& into = gathered[slot->second];
      std::optional<std::size_t>& first = into.first_place[static_cast<std::size_t>(kind)];
      if (!first) first = place;
      for (std::size_t at : group.members) {
        if (!placed[at]) into.members.push_back(at);
        placed[at] = true;
      }
    }
  }
  // A burst's rows in time order (copies of one moment are found among neighbours), the
  // others in row order.
  for (Gathered& group : gathered) {
    std::sort(group.members.begin(), group.members.end());
    if (has_burst(group)) sort_by_time(rows, group.members);
  }

  std::vector<std::vector<std::size_t>> parts;
  parts.reserve(gathered.size());
  for (const Gathered& group : gathered) parts.push_back(group.members);
  std::vector<JoinedGroup> out;
  std::vector<std::pair<Kind, std::size_t>> order;  // of each group in `out`
  out.reserve(gathered.size());
  // Looks are compared only within a moment; of any other member only its colour is
  // asked, which the second look may keep from a grouping before: such a member is not
  // prepared again (its look would be read and decoded twice).
  std::vector<bool> in_a_moment(rows.size(), false);
  for (const std::vector<std::size_t>& members : parts) {
    for_each_moment(rows, members, [&](std::span<const std::size_t> moment) {
      for (std::size_t at : moment) in_a_moment[at] = true;
    });
  }
  const auto needs_look = [&](std::size_t at) {
    return in_a_moment[at] || !looks.colourless_when_prepared(at);
  };
  const ColourlessTest colourless = [&](std::size_t at) {
    return needs_look(at) ? looks.colourless(at) : *looks.colourless_when_prepared(at);
  };
  const Status done = in_look_batches(
      parts, looks, needs_look,
      [&](std::span<const std::vector<std::size_t>> batch) {
        for (const std::vector<std::size_t>& members : batch) {
          const Gathered& group = gathered[out.size()];
          join_copies_of_one_moment(rows, members, looks, pictures);
          JoinedGroup& made = out.emplace_back();
          made.members = members;
          const auto pictures_of = [&] {
            std::vector<std::size_t> picture_of;
            picture_of.reserve(made.members.size());
            for (std::size_t at : made.members) picture_of.push_back(pictures.find(at));
            return picture_of;
          };
          const Kind kind = kind_of(rows, group, pictures_of());
          if (kind != Kind::kBurst) std::sort(made.members.begin(), made.members.end());
          made.keeper = *pick_keeper(rows, made.members, pictures_of(), colourless);
          made.reason = reason_of(kind);
          made.confidence = confidence_of(rows, made);
          const std::size_t place =
              kind == Kind::kBurst ? *group.first_place[static_cast<std::size_t>(kind)]
                                   : made.members.front();
          made.order_row = kind == Kind::kBurst ? bursts[place].members.front() : place;
          order.emplace_back(kind, place);
        }
      });
  if (!done) return fail(std::move(done.error()));
  // Exact copies first, then near duplicates, each by its first row, then bursts in the
  // order of their first shots.
  std::vector<std::size_t> by_order(out.size());
  std::iota(by_order.begin(), by_order.end(), std::size_t{0});
  std::stable_sort(by_order.begin(), by_order.end(),
                   [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });
  std::vector<JoinedGroup> sorted;
  sorted.reserve(out.size());
  for (std::size_t k : by_order) sorted.push_back(std::move(out[k]));
  return sorted;
}

}  // namespace sorvi::analysis
