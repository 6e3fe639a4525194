#include "core/analysis/duplicate_analysis.h"

#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "base/encoding.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/grouping.h"
#include "core/analysis/media_row.h"
#include "core/db/calendar_queries.h"

namespace sorvi::analysis {

namespace {

constexpr std::int64_t kBurstGapSeconds = 2;
constexpr std::uint32_t kBurstHashSlack = 4;

// A second look that only notes which rows the groupings ask about and links nothing:
// a grouping run with it costs no picture, and tells which looks the real run needs
// (the rows a grouping asks about follow from hashes and times alone).
class LookNeeds final : public SecondLook {
 public:
  Status prepare(std::span<const std::size_t> rows) override {
    asked_.insert(asked_.end(), rows.begin(), rows.end());
    return {};
  }
  bool alike(std::size_t, std::size_t, Scrutiny) const override { return false; }
  bool colourless(std::size_t) const override { return false; }

  const std::vector<std::size_t>& asked() const { return asked_; }

 private:
  std::vector<std::size_t> asked_;
};

void append_groups(std::vector<DuplicateGroup>& out, const std::vector<RowGroup>& groups,
                   std::span<const MediaItem> items, std::string_view reason) {
  for (const RowGroup& group : groups) {
    DuplicateGroup& made = out.emplace_back();
    made.id = new_uuid_v4();
    made.items.reserve(group.members.size());
    for (std::size_t member : group.members) made.items.push_back(items[member]);
    made.best_id = items[group.best].id;
    made.reason = std::string(reason);
  }
}

}  // namespace

void emit_dup_analyze_progress(EventSink& events, std::string phase, std::uint64_t current,
                               std::uint64_t total) {
  // The interface may have stopped listening; the analysis goes on regardless.
  (void)emit_json(events, kDupAnalyzeProgressEvent,
                  DupAnalyzeProgress{std::move(phase), current, total});
}

Result<std::vector<DuplicateGroup>> analyze_duplicates(EventSink& events,
                                                       const db::CatalogSteps& catalog,
                                                       std::uint32_t near_threshold) {
  emit_dup_analyze_progress(events, "loading", 0, 1);
  Result<std::vector<MediaItem>> items = catalog.run(
      [](db::CatalogDb& db) { return db::list_media_recent(db, kDuplicateAnalysisRows); });
  if (!items) return fail(AppError(items.error().plain_text()));

  std::vector<MediaRow> rows;
  rows.reserve(items->size());
  for (const MediaItem& item : *items) rows.push_back(media_row_of(item));
  const std::uint64_t n = rows.size();

  const std::uint32_t hash_limit =
      near_threshold > std::numeric_limits<std::uint32_t>::max() - kBurstHashSlack
          ? std::numeric_limits<std::uint32_t>::max()
          : near_threshold + kBurstHashSlack;
  CatalogLooks looks(catalog, rows);
  std::vector<DuplicateGroup> groups;
  emit_dup_analyze_progress(events, "exact", 0, n);
  append_groups(groups, exact_duplicate_groups(rows), *items, kExactDuplicate);

  // The looks that rows indexed before looks were kept still lack are taken here, all
  // of them ahead of the groupings, so that the wait can be shown.
  // Runs with LookNeeds cannot fail and find no group: only the rows they ask about
  // count.
  LookNeeds needs;
  (void)near_duplicate_groups(rows, near_threshold, needs);
  (void)burst_groups(rows, kBurstGapSeconds, hash_limit, needs);
  Status taken = looks.take_missing(needs.asked(), [&](std::uint64_t done, std::uint64_t total) {
    emit_dup_analyze_progress(events, "looks", done, total);
  });
  if (!taken) return fail(AppError(taken.error().plain_text()));

  emit_dup_analyze_progress(events, "near", groups.size(), n);
  Result<std::vector<RowGroup>> near = near_duplicate_groups(rows, near_threshold, looks);
  if (!near) return fail(AppError(near.error().plain_text()));
  append_groups(groups, *near, *items, kNearDuplicate);
  emit_dup_analyze_progress(events, "burst", groups.size(), n);
  Result<std::vector<RowGroup>> bursts = burst_groups(rows, kBurstGapSeconds, hash_limit, looks);
  if (!bursts) return fail(AppError(bursts.error().plain_text()));
  append_groups(groups, *bursts, *items, kBurst);
  emit_dup_analyze_progress(events, "done", groups.size(), n);
  return groups;
}

}  // namespace sorvi::analysis
