#pragma once
// The duplicate analysis behind the clean-up screen: the newest 50,000 media items
// grouped into exact copies, near duplicates and bursts, with its progress reported as
// "dup-analyze-progress" events.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/media_row.h"
#include "core/db_engine/catalog_readers.h"
#include "core/db_engine/catalog_steps.h"
#include "core/media/memory_budget.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

inline constexpr std::int64_t kDuplicateAnalysisRows = 50'000;

inline constexpr std::string_view kDupAnalyzeProgressEvent = "dup-analyze-progress";

// What a run holds of each row it reads while it groups, at most: the row, its copy in a
// component, and the positions and sets that link it to others.
inline constexpr std::size_t kRunBytesPerRow = 1 << 10;

// What one run holds while it groups: its rows (kDuplicateAnalysisRows at
// kRunBytesPerRow) and a batch of prepared looks (catalog_looks.h). Each run reserves
// all of it from the reading of its rows to its groups, so that runs asked at once (the
// clean-up and home screens at their thresholds) group one after another, each alone
// in what one run may hold, and the process's peak is one run's, not one per
// threshold. A run waits for its turn holding nothing and no catalogue lock, and leaves
// the queue at once when its caller stops waiting (kStoppedRunText).
media::MemoryBudget& duplicate_run_budget();

// What a run fails with when its caller stopped waiting (base/call_stop.h): at once
// while it waits for its turn, which it then leaves, or at its next step while it
// groups. A lease given up so fails alike.
inline constexpr std::string_view kStoppedRunText = db::kStoppedLeaseText;

// Payload of "dup-analyze-progress".
struct DupAnalyzeProgress {
  std::string phase;  // "loading", "exact", "looks", "near", "burst", "done"
  std::uint64_t current = 0;
  std::uint64_t total = 0;
};

// Emits "dup-analyze-progress"; a failure to emit is ignored.
void emit_dup_analyze_progress(EventSink& events, std::string phase, std::uint64_t current,
                               std::uint64_t total);

// Loads the newest rows (load_media_rows, at most kDuplicateAnalysisRows) and returns
// the exact copies, near duplicates at `near_threshold` bits and bursts (at most 2 s
// between shots, hashes within near_threshold + 4 bits, no more than the largest 32-bit
// value), joined so that an item stands in one group only (joined_groups.h): every
// group of exact copies, then of near duplicates, then every burst. Near duplicates and
// bursts link only pictures whose thumbnails look alike (catalog_looks.h). Indexing
// keeps the look of every thumbnail it writes; the looks the rows concerned still lack
// (rows indexed before that) are taken from their thumbnails and kept in the "looks"
// phase, before the groupings. Each group gets a fresh random UUID, copies of its member
// items (read once the groups are known, transcript and scene tags left out), its
// keeper's id, its reason and its confidence.
//
// Events: "loading" (0 of 1) before the rows are read; then "exact" (0 of n rows);
// when looks are missing, "looks" (0 of m looks to take, then after every batch of
// kLooksPerBatch the looks taken so far of m); "near" (exact groups so far of n),
// "burst" (exact and near groups of n) and "done" (all groups of n). The catalogue is
// reached in short steps (db/catalog_steps.h): to read the rows, and the looks of
// thumbnails to read and keep; the groupings and the reading of thumbnails hold no lock.
// Fails with "poisoned lock: another task failed inside" or with the row query's error,
// when only "loading" was sent, or with the error of reading the stored looks. A run
// whose caller stops waiting (the thread's call stop, base/call_stop.h) fails with
// kStoppedRunText, waiting for its turn or at its next step, and sends nothing more.
Result<std::vector<DuplicateGroup>> analyze_duplicates(EventSink& events,
                                                       const db::CatalogSteps& catalog,
                                                       std::uint32_t near_threshold);

// A group as a run of the analysis found it, by media ids: what holds of it while
// nothing the run read changes.
struct FoundGroup {
  std::string id;  // a fresh random UUID, kept while the group is
  std::vector<std::int64_t> member_ids;
  std::int64_t best_id = 0;
  std::string reason;
  std::string confidence;
  // The member that places it among the groups of its reason (JoinedGroup::order_row).
  std::int64_t order_id = 0;

  bool operator==(const FoundGroup&) const = default;
};

// Rows linked, directly or through others, by one content, hashes close enough to be
// compared, or one stretch of shots seconds apart: no grouping joins rows of two
// components, so a component's groups follow from its own rows and their looks alone.
struct RunComponent {
  std::vector<MediaRow> rows;  // in the order of the rows the run read
  // Of each row, the stretch of shots it stands in, numbered within the component by
  // first appearance, or -1: a stretch may end at a row outside the component.
  std::vector<int> stretches;
  // The fingerprints of the looks the groupings were given, by ascending id.
  std::vector<std::pair<std::int64_t, LookFingerprint>> looks;
  // Of `looks`, by ascending id, those of thumbnail files that could not be read
  // (CatalogLooks::thumbnails_unread): no change to the catalogue tells of a change to
  // such a file, so each is told again before the component's groups are taken.
  std::vector<std::int64_t> thumbnails_unread;
  std::vector<FoundGroup> groups;

  bool operator==(const RunComponent&) const = default;
};

// One run of the analysis: its groups, per component and as one list.
struct DuplicateRun {
  std::vector<FoundGroup> groups;  // in the order analyze_duplicates gives them
  std::vector<RunComponent> components;
  std::uint64_t rows = 0;  // how many rows were grouped
  // db::grouping_inputs_generation, read before the rows, or the one the looks the run
  // kept brought it to when no other change came between; none where it cannot be told.
  std::optional<std::int64_t> generation;
  std::size_t components_grouped = 0;  // by this run
  std::size_t components_taken = 0;    // from the earlier run, groups and ids as they were
};

// analyze_duplicates up to its groups by id, without reading their items and without
// the "done" event. Unless the earlier run's groups hold as they are, it groups in its
// turn of duplicate_run_budget(), after "loading". With an `earlier` run (at the same threshold), a component whose
// rows are the same as one of its components, in every field the groupings read, with
// the same stretches and the same stored looks, takes that component's groups as they
// were; only the others are grouped, and "exact", "looks", "near" and "burst" are sent
// only when there is one (always without `earlier`). The groups are always those a run without `earlier` finds.
Result<DuplicateRun> run_duplicate_analysis(EventSink& events, const db::CatalogSteps& catalog,
                                            std::uint32_t near_threshold,
                                            const DuplicateRun* earlier = nullptr);

// The groups as the interface sees them, with copies of their members' items read now
// from the catalogue (transcript and scene tags left out). A member whose row is gone
// since the run is left out, and a group left with fewer than two members, or without
// its keeper. Sends "done" (the groups of `rows`). Fails with the catalogue's error.
Result<std::vector<DuplicateGroup>> duplicate_groups_of(EventSink& events,
                                                        const db::CatalogSteps& catalog,
                                                        std::span<const FoundGroup> found,
                                                        std::uint64_t rows);

}  // namespace sorvi::analysis

namespace sorvi {

template <>
struct JsonRecord<analysis::DupAnalyzeProgress> {
  static constexpr std::string_view kName = "DupAnalyzeProgress";
  static constexpr auto kFields =
      std::make_tuple(field("phase", &analysis::DupAnalyzeProgress::phase),
                      field("current", &analysis::DupAnalyzeProgress::current),
                      field("total", &analysis::DupAnalyzeProgress::total));
};

}  // namespace sorvi
