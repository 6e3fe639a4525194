#include "core/analysis/kept_duplicate_groups.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/db/grouping_inputs.h"

namespace sorvi::analysis {
namespace {

// Rows read again per step, each under a hold of the catalogue of its own.
constexpr std::size_t kRowsPerStep = 2048;

}  // namespace

Result<bool> run_still_holds(const db::CatalogSteps& catalog, const DuplicateRun& run) {
  if (!run.generation || !run.looks_all_stored) return false;
  Result<std::optional<std::int64_t>> generation =
      catalog.run([](db::CatalogDb& db) { return db::grouping_inputs_generation(db); });
  if (!generation) return fail(std::move(generation.error()));
  if (*generation != run.generation) return false;
  std::vector<std::int64_t> ids;
  ids.reserve(run.compared.size());
  for (const MediaRow& row : run.compared) ids.push_back(row.id);
  for (std::size_t from = 0; from < ids.size(); from += kRowsPerStep) {
    const std::span<const std::int64_t> step =
        std::span(ids).subspan(from, std::min(kRowsPerStep, ids.size() - from));
    Result<std::vector<MediaRow>> now =
        catalog.run([&](db::CatalogDb& db) { return load_media_rows_of(db, step); });
    if (!now) return fail(std::move(now.error()));
    // A row gone since is a counted change, but the read may have come after it.
    if (now->size() != step.size()) return false;
    std::sort(now->begin(), now->end(),
              [](const MediaRow& a, const MediaRow& b) { return a.id < b.id; });
    for (std::size_t k = 0; k < step.size(); ++k) {
      if (!same_for_grouping((*now)[k], run.compared[from + k])) return false;
    }
  }
  return true;
}

Result<std::vector<DuplicateGroup>> KeptDuplicateGroups::groups(EventSink& events,
                                                                const db::CatalogSteps& catalog,
                                                                std::uint32_t near_threshold) {
  if (const std::shared_ptr<const Kept> kept = find(near_threshold)) {
    Result<bool> holds = run_still_holds(catalog, kept->run);
    if (!holds) return fail(AppError(holds.error().plain_text()));
    if (*holds) {
      emit_dup_analyze_progress(events, "loading", 0, 1);
      return duplicate_groups_of(events, catalog, kept->run.groups, kept->run.rows);
    }
  }
  Result<DuplicateRun> run = run_duplicate_analysis(events, catalog, near_threshold);
  if (!run) return fail(std::move(run.error()));
  auto kept = std::make_shared<Kept>(Kept{near_threshold, std::move(*run)});
  keep(kept);
  return duplicate_groups_of(events, catalog, kept->run.groups, kept->run.rows);
}

std::shared_ptr<const KeptDuplicateGroups::Kept> KeptDuplicateGroups::find(
    std::uint32_t threshold) {
  std::lock_guard lock(mutex_);
  const auto found = std::ranges::find_if(
      kept_, [&](const std::shared_ptr<const Kept>& kept) { return kept->threshold == threshold; });
  return found == kept_.end() ? nullptr : *found;
}

void KeptDuplicateGroups::keep(std::shared_ptr<const Kept> kept) {
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [&](const std::shared_ptr<const Kept>& old) {
    return old->threshold == kept->threshold;
  });
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
  kept_.push_back(std::move(kept));
}

}  // namespace sorvi::analysis
