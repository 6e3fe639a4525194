#include "core/analysis/grouping.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/analysis/capture_time.h"
#include "core/analysis/quality.h"

namespace sorvi::analysis {

namespace {

RowGroup finish_group(std::span<const MediaRow> rows, std::vector<std::size_t> members) {
  RowGroup group;
  group.best = *pick_best(rows, members);
  group.members = std::move(members);
  return group;
}

// Turns member lists, collected in order of their first member, into the groups of
// two members or more.
std::vector<RowGroup> groups_of_two_or_more(std::span<const MediaRow> rows,
                                            std::vector<std::vector<std::size_t>> lists) {
  std::vector<RowGroup> groups;
  for (std::vector<std::size_t>& members : lists) {
    if (members.size() > 1) groups.push_back(finish_group(rows, std::move(members)));
  }
  return groups;
}

// The second look is asked about this many rows at most at a time (one component or
// stretch of shots may be larger), so its memory stays small on large libraries.
constexpr std::size_t kLookBatch = 4096;

// Runs `handle` over consecutive batches of the parts (lists of row positions), each
// batch as many whole parts as fit in kLookBatch rows (at least one part), after
// preparing the second look for the batch's rows that `needs_look` picks.
template <class NeedsLook, class Handle>
Status in_look_batches(const std::vector<std::vector<std::size_t>>& parts, SecondLook& looks,
                       NeedsLook&& needs_look, Handle&& handle) {
  for (std::size_t next = 0; next < parts.size();) {
    std::vector<std::size_t> batch_rows;
    const std::size_t first = next;
    do {
      std::copy_if(parts[next].begin(), parts[next].end(), std::back_inserter(batch_rows),
                   needs_look);
      ++next;
    } while (next < parts.size() && batch_rows.size() + parts[next].size() <= kLookBatch);
    if (Status prepared = looks.prepare(batch_rows); !prepared) return prepared;
    for (std::size_t part = first; part < next; ++part) handle(parts[part]);
  }
  return {};
}

bool burst_hash_has_detail(const MediaRow& row) {
  return row.burst_hash && hash_has_detail(*row.burst_hash);
}

// Whether shot `b` is like shot `a` by the burst rule.
bool shots_alike(std::span<const MediaRow> rows, std::size_t a, std::size_t b,
                 std::uint32_t hash_limit, const SecondLook& looks) {
  if (!burst_hash_has_detail(rows[a]) || !burst_hash_has_detail(rows[b])) return false;
  return static_cast<std::uint32_t>(std::popcount(*rows[a].burst_hash ^ *rows[b].burst_hash)) <=
             hash_limit &&
         looks.alike(a, b, Scrutiny::kUsual);
}

}  // namespace

std::vector<RowGroup> exact_duplicate_groups(std::span<const MediaRow> rows) {
  std::unordered_map<std::string_view, std::size_t> list_of;
  std::vector<std::vector<std::size_t>> lists;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (!rows[at].file_hash) continue;
    auto [slot, added] = list_of.try_emplace(*rows[at].file_hash, lists.size());
    if (added) lists.emplace_back();
    lists[slot->second].push_back(at);
  }
  return groups_of_two_or_more(rows, std::move(lists));
}

bool hash_has_detail(std::uint64_t hash) {
  const int set = std::popcount(hash);
  return std::min(set, 64 - set) >= kFewestMinorityBits;
}

Result<std::vector<RowGroup>> near_duplicate_groups(std::span<const MediaRow> rows,
                                                    std::uint32_t threshold, SecondLook& looks,
                                                    const HammingSearchOptions& search) {
  std::vector<std::size_t> hashed;  // positions of the rows whose hash reads
  std::vector<std::uint64_t> hashes;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (!rows[at].near_hash) continue;
    hashed.push_back(at);
    hashes.push_back(*rows[at].near_hash);
  }
  // First the components of close hashes alone: only their members can link, and only
  // with members of their own component, so the second look is asked about them alone.
  const std::vector<std::uint32_t> labels = hamming_components(hashes, threshold, search);
  std::vector<std::vector<std::size_t>> components;  // positions into `hashed`
  std::vector<std::size_t> component_of(hashed.size(), 0);
  for (std::size_t k = 0; k < hashed.size(); ++k) {
    if (labels[k] == k) {
      component_of[k] = components.size();
      components.emplace_back();
    }
    components[component_of[labels[k]]].push_back(k);
  }
  std::erase_if(components, [](const auto& members) { return members.size() < 2; });
  std::vector<std::vector<std::size_t>> candidate_rows;
  for (const std::vector<std::size_t>& members : components) {
    std::vector<std::size_t>& row_list = candidate_rows.emplace_back();
    for (std::size_t k : members) row_list.push_back(hashed[k]);
  }

  // Within a component, the pairs of close hashes that also look alike link.
  std::vector<std::vector<std::size_t>> lists;
  const auto link_component = [&](const std::vector<std::size_t>& members) {
    std::vector<std::uint64_t> member_hashes;
    for (std::size_t at : members) member_hashes.push_back(*rows[at].near_hash);
    // Most components are a few shots of one scene: not worth a thread each.
    HammingSearchOptions options = search;
    if (members.size() < kLookBatch) options.threads = 1;
    const std::vector<std::uint32_t> linked = confirmed_hamming_components(
        member_hashes, threshold,
        [&](std::uint32_t a, std::uint32_t b) {
          // Hashes without detail are close whatever the pictures show: only a copy that
          // agrees everywhere links through one.
          const Scrutiny scrutiny =
              hash_has_detail(member_hashes[a]) && hash_has_detail(member_hashes[b])
                  ? Scrutiny::kUsual
                  : Scrutiny::kStrict;
          return looks.alike(members[a], members[b], scrutiny);
        },
        options);
    std::vector<std::size_t> list_of(members.size(), 0);
    const std::size_t first_list = lists.size();
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (linked[k] == k) {
        list_of[k] = lists.size();
        lists.emplace_back();
      }
      lists[list_of[linked[k]]].push_back(members[k]);
    }
    // The parts of the component that stayed alone are no group.
    lists.erase(std::remove_if(lists.begin() + static_cast<std::ptrdiff_t>(first_list), lists.end(),
                               [](const auto& list) { return list.size() < 2; }),
                lists.end());
  };
  const Status done =
      in_look_batches(candidate_rows, looks, [](std::size_t) { return true; }, link_component);
  if (!done) return fail(std::move(done.error()));
  // A component that fell apart may leave a group that starts after the next
  // component's first row.
  std::sort(lists.begin(), lists.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return groups_of_two_or_more(rows, std::move(lists));
}

Result<std::vector<RowGroup>> burst_groups(std::span<const MediaRow> rows,
                                           std::int64_t max_gap_seconds, std::uint32_t hash_limit,
                                           SecondLook& looks) {
  struct Candidate {
    std::size_t at;
    std::optional<CaptureInstant> time;
  };
  std::vector<Candidate> candidates;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const MediaRow& row = rows[at];
    if (row.is_photo && row.has_phash && row.captured_at) {
      candidates.push_back({at, read_capture_time(*row.captured_at)});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& a, const Candidate& b) {
                     return *rows[a.at].captured_at < *rows[b.at].captured_at;
                   });

  // A run never crosses an unreadable time or a gap longer than the largest, whatever
  // the pictures look like: the walk goes stretch by stretch, and only stretches of
  // three shots or more can hold a burst.
  std::vector<std::vector<std::size_t>> stretches;  // row positions, in time order
  const Candidate* last = nullptr;
  for (const Candidate& next : candidates) {
    const bool joins = last != nullptr && last->time && next.time &&
                       whole_seconds_between(*last->time, *next.time) <= max_gap_seconds &&
                       whole_seconds_between(*next.time, *last->time) <= max_gap_seconds;
    if (!joins) stretches.emplace_back();
    stretches.back().push_back(next.at);
    last = &next;
  }
  std::erase_if(stretches, [](const auto& stretch) { return stretch.size() < 3; });

  std::vector<RowGroup> groups;
  const auto walk_stretch = [&](const std::vector<std::size_t>& stretch) {
    std::vector<std::size_t> run;
    auto close_run = [&] {
      if (run.size() >= 3) groups.push_back(finish_group(rows, std::move(run)));
      run.clear();
    };
    for (std::size_t at : stretch) {
      if (!run.empty() && !shots_alike(rows, run.back(), at, hash_limit, looks) &&
          !shots_alike(rows, run.front(), at, hash_limit, looks)) {
        close_run();
      }
      run.push_back(at);
    }
    close_run();
  };
  // Shots whose hash has no detail still end runs, but are never looked at.
  const Status done = in_look_batches(
      stretches, looks, [&](std::size_t at) { return burst_hash_has_detail(rows[at]); },
      walk_stretch);
  if (!done) return fail(std::move(done.error()));
  return groups;
}

}  // namespace sorvi::analysis
