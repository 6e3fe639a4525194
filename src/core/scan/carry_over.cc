#include "core/scan/carry_over.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/scan/row_freshness.h"

namespace sorvi::scan {
namespace {

struct Candidate {
  std::size_t gone;
  std::size_t found;
  // 0 for a file's own row, 1 for a file without a describing row, 2 for one whose row an
  // indexing made, 3 for one whose row holds something of the user's.
  int rank;
  int likelihood;  // 2 for a kept file time, 1 for a kept name
  std::int64_t row_id;
  bool by_hash;
};

bool kept_time(const db::RowContent& row, const FoundFile& file) {
  return row.modified_at && same_file_time(*row.modified_at, file.file_time);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> pair_by_content(
    std::span<const db::RowContent> gone, std::span<const FoundFile> found,
    const ContentHash& content_hash, std::span<const bool> new_files_only,
    std::span<const Unpairable> unpairable) {
  std::unordered_map<std::int64_t, std::vector<std::size_t>> found_by_size;
  for (std::size_t f = 0; f < found.size(); ++f) found_by_size[found[f].size].push_back(f);
  std::unordered_map<std::size_t, std::optional<std::string>> hashes;
  const auto hash_of = [&](std::size_t f) -> const std::optional<std::string>& {
    const auto [at, is_new] = hashes.try_emplace(f);
    if (is_new) at->second = content_hash(f);
    return at->second;
  };
  const std::set<Unpairable> apart(unpairable.begin(), unpairable.end());

  std::vector<Candidate> candidates;
  for (std::size_t g = 0; g < gone.size(); ++g) {
    const db::RowContent& row = gone[g];
    if (!row.file_size) continue;
    const auto same_size = found_by_size.find(*row.file_size);
    if (same_size == found_by_size.end()) continue;
    const bool only_new = !new_files_only.empty() && new_files_only[g];
    for (const std::size_t f : same_size->second) {
      const FoundFile& file = found[f];
      if (apart.contains({g, f})) continue;
      const bool time_kept = kept_time(row, file);
      const bool indexed_since = file.row == RowThere::kIndexed;
      if (indexed_since && (only_new || !time_kept)) continue;
      const bool same_content = row.file_hash
                                    ? hash_of(f) == row.file_hash
                                    : row.media_type == file.media_type && time_kept;
      if (!same_content) continue;
      const bool own = file.row == RowThere::kStale && file.row_id == row.id;
      candidates.push_back({g, f, own ? 0 : !indexed_since ? 1 : file.row_holds_users ? 3 : 2,
                            (time_kept ? 2 : 0) + (row.file_name == file.name ? 1 : 0), row.id,
                            row.file_hash.has_value()});
    }
  }
  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    return std::tuple(a.rank, -a.likelihood, a.row_id, a.found) <
           std::tuple(b.rank, -b.likelihood, b.row_id, b.found);
  });
  std::vector<bool> gone_taken(gone.size()), found_taken(found.size());
  // Without a hash, two equally likely pairs sharing a row or a file may be two different
  // videos: neither is carried, rather than one handed the other's identity. With a
  // hash, the files hold the same bytes, and any of them is the row's content.
  const auto ambiguous = [&](std::size_t at) {
    const Candidate& c = candidates[at];
    for (std::size_t other = at + 1;
         other < candidates.size() && candidates[other].rank == c.rank &&
         candidates[other].likelihood == c.likelihood;
         ++other) {
      const Candidate& o = candidates[other];
      if (gone_taken[o.gone] || found_taken[o.found]) continue;
      if ((o.gone == c.gone) != (o.found == c.found)) return true;
    }
    return false;
  };
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t at = 0; at < candidates.size(); ++at) {
    const Candidate& c = candidates[at];
    if (gone_taken[c.gone] || found_taken[c.found]) continue;
    const bool carried = c.by_hash || !ambiguous(at);
    gone_taken[c.gone] = found_taken[c.found] = true;
    if (carried) pairs.emplace_back(c.gone, c.found);
  }
  return pairs;
}

}  // namespace sorvi::scan
