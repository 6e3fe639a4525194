#pragma once
// KeptDuplicateGroups: the duplicate analysis's groups (duplicate_analysis.h) kept
// between calls, per threshold, while nothing the analysis reads has changed, so that a
// library that only gains faces, labels, embeddings or places meanwhile (an enrichment
// commits every few items) is not analysed again at every screen that asks.
//
// A kept run counts while
// - no change of the library counted by db/grouping_inputs.h (rows added or removed,
//   hashes, media types, capture and file times, thumbnails, stored looks) has been
//   committed since the run read its rows,
// - every row the groupings compared has the same value in every field they read
//   (same_for_grouping), read again now by id: faces found for a photo in a group may
//   change its keeper, faces found for any other photo change nothing,
// - and every look the run compared was read as stored, not from a thumbnail file.
// Otherwise the analysis runs afresh and its run is kept instead. The groups' items are
// read afresh at every call: they show the library as it is now.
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

  // The groups at `near_threshold`, as analyze_duplicates gives them. A kept run still
  // counting sends "loading" and "done" only. Fails as analyze_duplicates.
  Result<std::vector<DuplicateGroup>> groups(EventSink& events, const db::CatalogSteps& catalog,
                                             std::uint32_t near_threshold);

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

// Whether a run's groups are still what a run now would find (see above). Fails with
// the catalogue's error.
Result<bool> run_still_holds(const db::CatalogSteps& catalog, const DuplicateRun& run);

}  // namespace sorvi::analysis
