#include "core/analysis/kept_duplicate_groups.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/db/catalogue_identity.h"

namespace sorvi::analysis {

KeptDuplicateGroups::KeptDuplicateGroups(KeptRunsOnDisk on_disk)
    : on_disk_(std::move(on_disk)), writer_(std::make_unique<KeptRunWriter>(kMaxKept)) {}

Result<std::vector<DuplicateGroup>> KeptDuplicateGroups::groups(EventSink& events,
                                                                const db::CatalogSteps& catalog,
                                                                std::uint32_t near_threshold) {
  const std::optional<KeptRunLabel> label = label_of(catalog, near_threshold);
  std::shared_ptr<const Kept> earlier = find(near_threshold);
  if (!earlier && label) {
    // The file is read with no lock held; what it gives passes the checks any earlier
    // run does.
    if (std::optional<DuplicateRun> read = read_kept_run(file_of(on_disk_->folder, near_threshold), *label)) {
      earlier = std::make_shared<const Kept>(Kept{near_threshold, std::move(*read), true});
    }
  }
  Result<DuplicateRun> run = run_duplicate_analysis(events, catalog, near_threshold,
                                                    earlier ? &earlier->run : nullptr);
  if (!run) return fail(std::move(run.error()));
  auto kept = std::make_shared<Kept>(Kept{near_threshold, std::move(*run), false});
  if (label) {
    // A run that took every component of one on disk, at the same generation, is that
    // run: its file need not be written again.
    const DuplicateRun& now = kept->run;
    const bool as_on_disk = earlier && earlier->on_disk && now.components_grouped == 0 &&
                            now.generation && now.generation == earlier->run.generation;
    if (!as_on_disk) {
      writer_->write(file_of(on_disk_->folder, near_threshold), *label,
                     std::shared_ptr<const DuplicateRun>(kept, &kept->run));
    }
    kept->on_disk = true;
  }
  earlier.reset();  // a run read from disk is let go before the items are read
  keep(kept);
  return duplicate_groups_of(events, catalog, kept->run.groups, kept->run.rows);
}

std::shared_ptr<const DuplicateRun> KeptDuplicateGroups::kept_run(std::uint32_t near_threshold) {
  const std::shared_ptr<const Kept> kept = find(near_threshold);
  if (!kept) return nullptr;
  return {kept, &kept->run};
}

void KeptDuplicateGroups::wait_for_writes() {
  if (writer_) writer_->wait();
}

std::filesystem::path KeptDuplicateGroups::file_of(const std::filesystem::path& folder,
                                                   std::uint32_t near_threshold) {
  return folder / fmt::format("near-{}{}", near_threshold, kKeptRunExtension);
}

std::optional<KeptRunLabel> KeptDuplicateGroups::label_of(const db::CatalogSteps& catalog,
                                                          std::uint32_t threshold) const {
  if (!on_disk_) return std::nullopt;
  Result<std::optional<std::string>> catalogue =
      catalog.run([](db::CatalogDb& db) { return db::catalogue_identity(db); });
  // A catalogue that cannot tell which it is keeps nothing on disk: its runs could not
  // be told from another's. A failed read is the run's to report, if it fails too.
  if (!catalogue || !*catalogue) return std::nullopt;
  return KeptRunLabel{on_disk_->program, std::move(**catalogue), threshold};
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
