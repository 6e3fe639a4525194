#pragma once
// KeptDuplicateGroups: the duplicate analysis's last run (duplicate_analysis.h) kept
// between calls, per threshold, so that a change of the library regroups only the
// components it touched: faces found for a photo in a group, a few new photos from the
// watcher or one changed hash cost the few components they fall in, and a library that
// only gains labels, embeddings or places meanwhile (an enrichment commits every few
// items) is grouped again nowhere. Which rows each component holds is found afresh at
// every call from the rows as they are (hashes, times and contents, which costs little);
// a component takes the kept groups, ids included, only when its rows, their stretches
// and their stored looks are what the kept run grouped. The groups' items are read
// afresh at every call: they show the library as it is now.
//
// Safe for concurrent use; the analysis and the checks run outside its lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/db_engine/catalog_steps.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

class KeptDuplicateGroups {
 public:
  // Runs kept at most, one per threshold, the least recently kept dropped first.
  static constexpr std::size_t kMaxKept = 4;

  // The groups at `near_threshold`, as analyze_duplicates gives them. When every
  // component takes its kept groups, sends "loading" and "done" only. Fails as
  // analyze_duplicates.
  Result<std::vector<DuplicateGroup>> groups(EventSink& events, const db::CatalogSteps& catalog,
                                             std::uint32_t near_threshold);

  // The run kept at `near_threshold`, or none: which components its call grouped and
  // which it took as they were.
  std::shared_ptr<const DuplicateRun> kept_run(std::uint32_t near_threshold);

 private:
  struct Kept {
    std::uint32_t threshold = 0;
    DuplicateRun run;
  };

  std::shared_ptr<const Kept> find(std::uint32_t threshold);
  void keep(std::shared_ptr<const Kept> kept);

  std::mutex mutex_;
  std::vector<std::shared_ptr<const Kept>> kept_;  // guarded by mutex_; oldest first
};

}  // namespace sorvi::analysis
