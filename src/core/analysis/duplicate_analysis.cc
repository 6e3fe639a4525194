#include "core/analysis/duplicate_analysis.h"

#include <algorithm>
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
#include "core/db/grouping_inputs.h"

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

// The rows asked about, by ascending id, each once.
std::vector<MediaRow> compared_rows(std::span<const MediaRow> rows,
                                    std::span<const std::size_t> asked) {
  std::vector<std::size_t> positions(asked.begin(), asked.end());
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<MediaRow> compared;
  compared.reserve(positions.size());
  for (std::size_t at : positions) compared.push_back(rows[at]);
  std::sort(compared.begin(), compared.end(),
            [](const MediaRow& a, const MediaRow& b) { return a.id < b.id; });
  return compared;
}

std::vector<FoundGroup> found_groups(std::span<const MediaRow> rows,
                                     const std::vector<JoinedGroup>& groups) {
  std::vector<FoundGroup> found;
  found.reserve(groups.size());
  for (const JoinedGroup& group : groups) {
    FoundGroup& made = found.emplace_back();
    made.id = new_uuid_v4();
    made.member_ids.reserve(group.members.size());
    for (std::size_t member : group.members) made.member_ids.push_back(rows[member].id);
    made.best_id = rows[group.keeper].id;
    made.reason = std::string(group.reason);
    made.confidence = std::string(confidence_text(group.confidence));
  }
  return found;
}

}  // namespace

void emit_dup_analyze_progress(EventSink& events, std::string phase, std::uint64_t current,
                               std::uint64_t total) {
  // The interface may have stopped listening; the analysis goes on regardless.
  (void)emit_json(events, kDupAnalyzeProgressEvent,
                  DupAnalyzeProgress{std::move(phase), current, total});
}

Result<std::vector<DuplicateGroup>> duplicate_groups_of(EventSink& events,
                                                        const db::CatalogSteps& catalog,
                                                        std::span<const FoundGroup> found,
                                                        std::uint64_t rows) {
  std::vector<std::int64_t> ids;
  for (const FoundGroup& group : found) {
    ids.insert(ids.end(), group.member_ids.begin(), group.member_ids.end());
  }
  Result<std::vector<MediaItem>> items =
      catalog.run([&](db::CatalogDb& db) { return db::list_media_recent_by_ids(db, ids); });
  if (!items) return fail(AppError(items.error().plain_text()));
  std::unordered_map<std::int64_t, const MediaItem*> item_of;
  for (const MediaItem& item : *items) item_of.emplace(item.id, &item);
  std::vector<DuplicateGroup> out;
  out.reserve(found.size());
  for (const FoundGroup& group : found) {
    DuplicateGroup made;
    made.items.reserve(group.member_ids.size());
    for (std::int64_t id : group.member_ids) {
      if (const auto item = item_of.find(id); item != item_of.end()) {
        made.items.push_back(*item->second);
      }
    }
    if (made.items.size() < 2 || !item_of.contains(group.best_id)) continue;
    made.id = group.id;
    made.best_id = group.best_id;
    made.reason = group.reason;
    made.confidence = group.confidence;
    out.push_back(std::move(made));
  }
  emit_dup_analyze_progress(events, "done", out.size(), rows);
  return out;
}

Result<DuplicateRun> run_duplicate_analysis(EventSink& events, const db::CatalogSteps& catalog,
                                            std::uint32_t near_threshold) {
  emit_dup_analyze_progress(events, "loading", 0, 1);
  DuplicateRun run;
  Result<std::vector<MediaRow>> loaded =
      catalog.run([&](db::CatalogDb& db) -> Result<std::vector<MediaRow>> {
        // Before the rows: a change between the two is then told by the next call.
        Result<std::optional<std::int64_t>> generation = db::grouping_inputs_generation(db);
        if (!generation) return fail(std::move(generation.error()));
        run.generation = *generation;
        return load_media_rows(db, kDuplicateAnalysisRows);
      });
  if (!loaded) return fail(AppError(loaded.error().plain_text()));
  const std::vector<MediaRow>& rows = *loaded;
  const std::uint64_t n = rows.size();
  run.rows = n;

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
  run.groups = found_groups(rows, *joined);
  // The groupings look at no row they did not ask the second look about: every other
  // row weighs in by its hashes and times alone.
  run.compared = compared_rows(rows, needs.asked());
  run.looks_all_stored = looks.used_stored_looks_only();
  return run;
}

Result<std::vector<DuplicateGroup>> analyze_duplicates(EventSink& events,
                                                       const db::CatalogSteps& catalog,
                                                       std::uint32_t near_threshold) {
  Result<DuplicateRun> run = run_duplicate_analysis(events, catalog, near_threshold);
  if (!run) return fail(std::move(run.error()));
  return duplicate_groups_of(events, catalog, run->groups, run->rows);
}

}  // namespace sorvi::analysis
