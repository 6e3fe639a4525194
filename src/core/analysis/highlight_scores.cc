/*
 * Reads media rows from the catalogue, finds the duplicate and burst groups among them, gives each
 * row a score and writes the scores back. The exact, near-duplicate and burst groupings are joined
 * before a row is flagged as an extra, and the flag then lowers its score. A failure at an earlier
 * step returns before the write is tried.
 */
#include "core/analysis/highlight_scores.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/catalog_looks.h"
#include "core/analysis/grouping.h"
#include "core/analysis/joined_groups.h"
#include "core/analysis/quality.h"

namespace sorvi::analysis {

namespace {

constexpr std::uint32_t kNearThreshold = 10;
constexpr std::int64_t kBurstGapSeconds = 2;
constexpr std::uint32_t kBurstHashLimit = 14;

// Joined groups share no row, so plain assignment cannot undo an earlier mark; with overlapping
// groups the last one would win. Rows in no group stay false.
void mark_extras(const std::vector<JoinedGroup>& groups, std::vector<bool>& extra) {
  for (const JoinedGroup& group : groups) {
    for (std::size_t member : group.members) extra[member] = member != group.keeper;
  }
}

}  // namespace

double highlight_score(const MediaRow& row, bool duplicate_extra) {
  // fmax and fmin pass over a NaN, so an unreadable aesthetic score counts as 1.
  const double aesthetic = row.aesthetic_score.value_or(5.0);
  const double a = (std::fmin(std::fmax(aesthetic, 1.0), 10.0) - 1.0) / 9.0 * 25.0;
  // The factor for extras scales only the quality part. With quality 80 and no aesthetic score, a
  // is 11.1: 57.6 + 3.1 = 60.7 points, or 21.9 + 3.1 = 25.0 for an extra.
  return (duplicate_extra ? 0.38 : 1.0) * quality_score(row) * 0.72 + a * 0.28;
}

Result<std::vector<db::HighlightUpdate>> highlight_updates(std::span<const MediaRow> rows,
                                                           SecondLook& looks) {
  std::vector<bool> extra(rows.size(), false);
  const std::vector<RowGroup> exact = exact_duplicate_groups(rows);
  Result<std::vector<RowGroup>> near = near_duplicate_groups(rows, kNearThreshold, looks);
  if (!near) return fail(std::move(near.error()));
  Result<std::vector<RowGroup>> bursts =
      burst_groups(rows, kBurstGapSeconds, kBurstHashLimit, looks);
  if (!bursts) return fail(std::move(bursts.error()));
  // The groups the clean-up shows: a photo kept there is no extra here.
  Result<std::vector<JoinedGroup>> joined = join_groups(rows, exact, *near, *bursts, looks);
  if (!joined) return fail(std::move(joined.error()));
  mark_extras(*joined, extra);
  std::vector<db::HighlightUpdate> updates;
  updates.reserve(rows.size());
  for (std::size_t at = 0; at < rows.size(); ++at) {
    updates.push_back({rows[at].id, highlight_score(rows[at], extra[at]), extra[at]});
  }
  return updates;
}

Result<std::uint64_t> recompute_highlight_scores(const db::CatalogSteps& catalog) {
  Result<std::vector<MediaRow>> rows =
      catalog.run([](db::CatalogDb& db) { return load_media_rows(db, kHighlightRows); });
  if (!rows) return fail(std::move(rows.error()));
  // The groupings and the looks they need are worked out between the steps.
  CatalogLooks looks(catalog, *rows);
  // The grouping asks the looks about rows by position, so the rows must keep the order they had
  // when the looks were built.
  Result<std::vector<db::HighlightUpdate>> updates = highlight_updates(*rows, looks);
  if (!updates) return fail(std::move(updates.error()));
  if (Status stored = catalog.run(
          [&](db::CatalogDb& db) { return db::store_highlight_scores(db, *updates); });
      !stored) {
    return fail(std::move(stored.error()));
  }
  return rows->size();
}

}  // namespace sorvi::analysis
