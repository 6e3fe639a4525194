#pragma once
// The duplicate analysis behind the clean-up screen: the newest 50,000 media items
// grouped into exact copies, near duplicates and bursts, with its progress reported as
// "dup-analyze-progress" events.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "core/analysis/media_row.h"
#include "core/db_engine/catalog_steps.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

inline constexpr std::int64_t kDuplicateAnalysisRows = 50'000;

inline constexpr std::string_view kDupAnalyzeProgressEvent = "dup-analyze-progress";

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
// when only "loading" was sent, or with the error of reading the stored looks.
Result<std::vector<DuplicateGroup>> analyze_duplicates(EventSink& events,
                                                       const db::CatalogSteps& catalog,
                                                       std::uint32_t near_threshold);

// A group as a run of the analysis found it, by media ids: what holds of it while
// nothing the run read changes.
struct FoundGroup {
  std::string id;  // a fresh random UUID
  std::vector<std::int64_t> member_ids;
  std::int64_t best_id = 0;
  std::string reason;
  std::string confidence;
};

// One run of the analysis: its groups, and what a later call needs to tell that a run
// then would find the same ones.
struct DuplicateRun {
  std::vector<FoundGroup> groups;
  std::uint64_t rows = 0;  // how many rows were grouped
  // db::grouping_inputs_generation, read before the rows; none where it cannot be told.
  std::optional<std::int64_t> generation;
  // The rows the groupings compared (all but those they only placed by hash and time),
  // by ascending id: their other fields weigh in the groups too.
  std::vector<MediaRow> compared;
  // No look came from a thumbnail file (db/look_signatures.h): the looks compared were
  // all stored.
  bool looks_all_stored = true;
};

// analyze_duplicates up to its groups by id, without reading their items and without
// the "done" event.
Result<DuplicateRun> run_duplicate_analysis(EventSink& events, const db::CatalogSteps& catalog,
                                            std::uint32_t near_threshold);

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
