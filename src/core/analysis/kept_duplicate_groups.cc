#include "core/analysis/kept_duplicate_groups.h"

#include <algorithm>
#include <utility>

namespace sorvi::analysis {

Result<std::vector<DuplicateGroup>> KeptDuplicateGroups::groups(EventSink& events,
                                                                const db::CatalogSteps& catalog,
                                                                std::uint32_t near_threshold) {
  const std::shared_ptr<const Kept> earlier = find(near_threshold);
  Result<DuplicateRun> run = run_duplicate_analysis(events, catalog, near_threshold,
                                                    earlier ? &earlier->run : nullptr);
  if (!run) return fail(std::move(run.error()));
  auto kept = std::make_shared<Kept>(Kept{near_threshold, std::move(*run)});
  keep(kept);
  return duplicate_groups_of(events, catalog, kept->run.groups, kept->run.rows);
}

std::shared_ptr<const DuplicateRun> KeptDuplicateGroups::kept_run(std::uint32_t near_threshold) {
  const std::shared_ptr<const Kept> kept = find(near_threshold);
  if (!kept) return nullptr;
  return {kept, &kept->run};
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
