#include "core/analysis/duplicate_analysis.h"

#include <limits>
#include <unordered_map>
#include <span>
#include <string_view>
#include <utility>

#include "base/encoding.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/grouping.h"
#include "core/analysis/joined_groups.h"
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

// The groups as the interface sees them: their members' items, read from the catalogue
// in one go once the groups are known, so that only members are ever copied. The rows
// were loaded in an earlier step: a member whose row is gone since (archived or removed
// between the steps) is left out, and a group left with fewer than two members, or
// without its keeper, until the next analysis.
Result<std::vector<DuplicateGroup>> duplicate_groups_of(const db::CatalogSteps& catalog,
                                                        std::span<const MediaRow> rows,
                                                        const std::vector<JoinedGroup>& groups) {
  std::vector<std::int64_t> ids;
  for (const JoinedGroup& group : groups) {
    for (std::size_t member : group.members) ids.push_back(rows[member].id);
  }
  Result<std::vector<MediaItem>> items =
      catalog.run([&](db::CatalogDb& db) { return db::list_media_recent_by_ids(db, ids); });
  if (!items) return fail(std::move(items.error()));
  std::unordered_map<std::int64_t, const MediaItem*> item_of;
  for (const MediaItem& item : *items) item_of.emplace(item.id, &item);
  std::vector<DuplicateGroup> out;
  out.reserve(groups.size());
  for (const JoinedGroup& group : groups) {
    DuplicateGroup made;
    made.items.reserve(group.members.size());
    for (std::size_t member : group.members) {
      if (const auto found = item_of.find(rows[member].id); found != item_of.end()) {
        made.items.push_back(*found->second);
      }
    }
    if (made.items.size() < 2 || !item_of.contains(rows[group.keeper].id)) continue;
    made.id = new_uuid_v4();
    made.best_id = rows[group.keeper].id;
    made.reason = std::string(group.reason);
    made.confidence = std::string(confidence_text(group.confidence));
    out.push_back(std::move(made));
  }
  return out;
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
  Result<std::vector<MediaRow>> loaded = catalog.run(
      [](db::CatalogDb& db) { return load_media_rows(db, kDuplicateAnalysisRows); });
  if (!loaded) return fail(AppError(loaded.error().plain_text()));
  const std::vector<MediaRow>& rows = *loaded;
  const std::uint64_t n = rows.size();

  const std::uint32_t hash_limit =
      near_threshold > std::numeric_limits<std::uint32_t>::max() - kBurstHashSlack
          ? std::numeric_limits<std::uint32_t>::max()
          : near_threshold + kBurstHashSlack;
  CatalogLooks looks(catalog, rows);
  emit_dup_analyze_progress(events, "exact", 0, n);
  const std::vector<RowGroup> exact = exact_duplicate_groups(rows);

  // The looks that rows indexed before looks were kept still lack are taken here, all
  // of them ahead of the groupings, so that the wait can be shown. The near-duplicate
  // grouping asks about the members of the components of close hashes, found once for
  // both. Runs with LookNeeds cannot fail and find no group: only the rows they ask
  // about count.
  const std::vector<std::vector<std::size_t>> components =
      near_duplicate_components(rows, near_threshold);
  LookNeeds needs;
  for (const std::vector<std::size_t>& component : components) (void)needs.prepare(component);
  (void)burst_groups(rows, kBurstGapSeconds, hash_limit, needs);
  // Joining asks about the members of every group: those of exact copies are all it can
  // know of without looks.
  (void)join_groups(rows, exact, {}, {}, needs);
  Status taken = looks.take_missing(needs.asked(), [&](std::uint64_t done, std::uint64_t total) {
    emit_dup_analyze_progress(events, "looks", done, total);
  });
  if (!taken) return fail(AppError(taken.error().plain_text()));

  emit_dup_analyze_progress(events, "near", exact.size(), n);
  Result<std::vector<RowGroup>> near = near_duplicate_groups_of(rows, components, looks);
  if (!near) return fail(AppError(near.error().plain_text()));
  emit_dup_analyze_progress(events, "burst", exact.size() + near->size(), n);
  Result<std::vector<RowGroup>> bursts = burst_groups(rows, kBurstGapSeconds, hash_limit, looks);
  if (!bursts) return fail(AppError(bursts.error().plain_text()));
  Result<std::vector<JoinedGroup>> joined = join_groups(rows, exact, *near, *bursts, looks);
  if (!joined) return fail(AppError(joined.error().plain_text()));
  Result<std::vector<DuplicateGroup>> groups = duplicate_groups_of(catalog, rows, *joined);
  if (!groups) return fail(AppError(groups.error().plain_text()));
  emit_dup_analyze_progress(events, "done", groups->size(), n);
  return groups;
}

}  // namespace sorvi::analysis
