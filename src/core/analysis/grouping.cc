#include "core/analysis/grouping.h"

#include <algorithm>
#include <bit>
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

std::uint32_t burst_distance(const MediaRow& a, const MediaRow& b) {
  if (!a.burst_hash || !b.burst_hash) return 64;
  return static_cast<std::uint32_t>(std::popcount(*a.burst_hash ^ *b.burst_hash));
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

std::vector<RowGroup> near_duplicate_groups(std::span<const MediaRow> rows,
                                            std::uint32_t threshold,
                                            const HammingSearchOptions& search) {
  std::vector<std::size_t> hashed;  // positions of the rows whose hash reads
  std::vector<std::uint64_t> hashes;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (!rows[at].near_hash) continue;
    hashed.push_back(at);
    hashes.push_back(*rows[at].near_hash);
  }
  const std::vector<std::uint32_t> labels = hamming_components(hashes, threshold, search);
  // A label is the component's smallest position, so the first member seen opens it.
  std::vector<std::size_t> list_of(hashed.size(), 0);
  std::vector<std::vector<std::size_t>> lists;
  for (std::size_t k = 0; k < hashed.size(); ++k) {
    if (labels[k] == k) {
      list_of[k] = lists.size();
      lists.emplace_back();
    }
    lists[list_of[labels[k]]].push_back(hashed[k]);
  }
  return groups_of_two_or_more(rows, std::move(lists));
}

std::vector<RowGroup> burst_groups(std::span<const MediaRow> rows, std::int64_t max_gap_seconds,
                                   std::uint32_t hash_limit) {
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

  std::vector<RowGroup> groups;
  std::vector<std::size_t> run;
  auto close_run = [&] {
    if (run.size() >= 3) groups.push_back(finish_group(rows, std::move(run)));
    run.clear();
  };
  const Candidate* last = nullptr;
  for (const Candidate& next : candidates) {
    if (last != nullptr) {
      const bool times_read = last->time && next.time;
      const bool too_far_in_time =
          !times_read || whole_seconds_between(*last->time, *next.time) > max_gap_seconds ||
          whole_seconds_between(*next.time, *last->time) > max_gap_seconds;
      const bool looks_different =
          burst_distance(rows[last->at], rows[next.at]) > hash_limit &&
          burst_distance(rows[run.front()], rows[next.at]) > hash_limit;
      if (too_far_in_time || looks_different) close_run();
    }
    run.push_back(next.at);
    last = &next;
  }
  close_run();
  return groups;
}

}  // namespace sorvi::analysis
