#include "core/analysis/grouping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/cores.h"
#include "base/spread_work.h"
#include "core/analysis/best_copy_groups.h"
#include "core/analysis/capture_time.h"
#include "core/analysis/look_batches.h"
#include "core/analysis/quality.h"

namespace sorvi::analysis {

namespace {


// Below this many rows a batch is not worth more threads.
constexpr std::size_t kParallelRows = 64;

// Durations of copies of one video lie within the larger of these apart.
constexpr double kSameDurationSeconds = 0.5;
constexpr double kSameDurationShare = 0.05;

// A video's look is that of its first frame: two videos that start alike are copies
// only when they also last about as long (a re-encoded copy does; another clip of the
// same scene, or a trimmed one, does not).
bool durations_agree(const MediaRow& a, const MediaRow& b) {
  if (!a.duration_secs || !b.duration_secs) return true;
  const double longer = std::max(*a.duration_secs, *b.duration_secs);
  return std::abs(*a.duration_secs - *b.duration_secs) <=
         std::max(kSameDurationSeconds, kSameDurationShare * longer);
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
  std::vector<RowGroup> groups;
  for (std::vector<std::size_t>& members : lists) {
    if (members.size() < 2) continue;
    // One content: what tells the copies apart is where they lie and when they were made.
    const std::size_t original = *pick_original(rows, members);
    groups.push_back({std::move(members), original});
  }
  return groups;
}

bool hash_has_detail(std::uint64_t hash) {
  const int set = std::popcount(hash);
  return std::min(set, 64 - set) >= kFewestMinorityBits;
}

std::vector<std::vector<std::size_t>> near_duplicate_components(
    std::span<const MediaRow> rows, std::uint32_t threshold, const HammingSearchOptions& search) {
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
  return candidate_rows;
}

Result<std::vector<RowGroup>> near_duplicate_groups(std::span<const MediaRow> rows,
                                                    std::uint32_t threshold, SecondLook& looks,
                                                    const HammingSearchOptions& search) {
  return near_duplicate_groups_of(rows, near_duplicate_components(rows, threshold, search), looks,
                                  search.threads);
}

Result<std::vector<RowGroup>> near_duplicate_groups_of(
    std::span<const MediaRow> rows, const std::vector<std::vector<std::size_t>>& candidate_rows,
    SecondLook& looks, unsigned threads_asked) {
  // Within a component, one picture at a time: the best copy left and the rows that are
  // copies of it. A row is never linked through another, so a run of look-alikes
  // (screenshots of one app, pictures made on one texture) is no group; the hashes
  // only tell where to look.
  std::vector<RowGroup> groups;
  // Hashes without detail are close whatever the pictures show: only a copy that agrees
  // everywhere links through one. Told once per row, not once per pair.
  std::vector<std::uint8_t> has_detail(rows.size(), 0);
  for (const std::vector<std::size_t>& members : candidate_rows) {
    for (std::size_t at : members) has_detail[at] = hash_has_detail(*rows[at].near_hash) ? 1 : 0;
  }
  const CopyTest copies = [&](std::size_t a, std::size_t b) {
    if (!durations_agree(rows[a], rows[b])) return false;
    const bool detail = has_detail[a] != 0 && has_detail[b] != 0;
    return looks.alike(a, b, detail ? Scrutiny::kCopy : Scrutiny::kStrict);
  };
  // The components of a batch are grouped on several threads; most are a few shots of
  // one scene, so a batch of few rows is grouped on this one.
  const unsigned threads = threads_asked != 0 ? threads_asked : usable_cores();
  const auto group_batch = [&](std::span<const std::vector<std::size_t>> batch) {
    std::vector<std::vector<RowGroup>> found(batch.size());
    std::size_t batch_rows = 0;
    for (const std::vector<std::size_t>& members : batch) batch_rows += members.size();
    // A batch of one large component tests the copies of each best copy on several
    // threads instead.
    const unsigned per_component = batch.size() == 1 ? threads : 1;
    spread_work(batch.size(), batch_rows < kParallelRows ? 1 : threads, 1, [&](std::size_t k) {
      found[k] = best_copy_groups(rows, batch[k], looks, copies, has_detail, per_component);
    });
    for (std::vector<RowGroup>& component_groups : found) {
      std::move(component_groups.begin(), component_groups.end(), std::back_inserter(groups));
    }
  };
  const Status done =
      in_look_batches(candidate_rows, looks, [](std::size_t) { return true; }, group_batch);
  if (!done) return fail(std::move(done.error()));
  // A component that fell apart may leave a group that starts after the next
  // component's first row.
  std::sort(groups.begin(), groups.end(), [](const RowGroup& a, const RowGroup& b) {
    return a.members.front() < b.members.front();
  });
  return groups;
}

Result<std::vector<RowGroup>> burst_groups(std::span<const MediaRow> rows,
                                           std::int64_t max_gap_seconds, std::uint32_t hash_limit,
                                           SecondLook& looks) {
  return burst_groups_of(rows, burst_stretches(rows, max_gap_seconds), hash_limit, looks);
}

std::vector<std::vector<std::size_t>> burst_stretches(std::span<const MediaRow> rows,
                                                      std::int64_t max_gap_seconds) {
  struct Candidate {
    std::size_t at;
    std::optional<CaptureInstant> time;
  };
  std::vector<Candidate> candidates;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const MediaRow& row = rows[at];
    if (row.is_photo && row.shot_time_known && row.has_phash && row.captured_at) {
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
  return stretches;
}

Result<std::vector<RowGroup>> burst_groups_of(std::span<const MediaRow> rows,
                                              const std::vector<std::vector<std::size_t>>& stretches,
                                              std::uint32_t hash_limit, SecondLook& looks) {
  std::vector<RowGroup> groups;
  const auto walk_stretch = [&](const std::vector<std::size_t>& stretch) {
    std::vector<std::size_t> run;
    auto close_run = [&] {
      if (run.size() >= 3) {
        const ColourlessTest colourless = [&](std::size_t at) { return looks.colourless(at); };
        const std::size_t best = *pick_best(rows, run, colourless);
        groups.push_back({std::move(run), best});
      }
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
      [&](std::span<const std::vector<std::size_t>> batch) {
        for (const std::vector<std::size_t>& stretch : batch) walk_stretch(stretch);
      });
  if (!done) return fail(std::move(done.error()));
  return groups;
}

}  // namespace sorvi::analysis
