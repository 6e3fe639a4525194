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
// Kept on disk too (KeptRunsOnDisk): each run is written to a file of its own in the
// background (kept_run_writer.h), and the first call at a threshold after a start takes
// the file's run as its earlier one, as if the program had not stopped: the home screen
// asks for the groups at every start, and grouping them all again would cost seconds.
// The file is taken only by the program that wrote it and for the catalogue it grouped
// (db::catalogue_identity); its components pass the same checks as a run kept in memory.
//
// Safe for concurrent use; the analysis, the checks and the files' reading and writing
// run outside its lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/kept_run_writer.h"
#include "core/db_engine/catalog_steps.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

// Where the runs are kept between starts, and by which program.
struct KeptRunsOnDisk {
  std::filesystem::path folder;  // made when first written to
  std::string program;           // KeptRunLabel::program: the build that groups
};

class KeptDuplicateGroups {
 public:
  // Runs kept at most, one per threshold, the least recently kept dropped first; as many
  // files are kept on disk.
  static constexpr std::size_t kMaxKept = 4;

  // Kept in memory only.
  KeptDuplicateGroups() = default;
  // Kept in memory and in `on_disk`'s folder.
  explicit KeptDuplicateGroups(KeptRunsOnDisk on_disk);

  // The groups at `near_threshold`, as analyze_duplicates gives them. When every
  // component takes its kept groups, sends "loading" and "done" only. Fails as
  // analyze_duplicates; a kept file that cannot be read or written never fails it.
  Result<std::vector<DuplicateGroup>> groups(EventSink& events, const db::CatalogSteps& catalog,
                                             std::uint32_t near_threshold);

  // The run kept at `near_threshold`, or none: which components its call grouped and
  // which it took as they were.
  std::shared_ptr<const DuplicateRun> kept_run(std::uint32_t near_threshold);

  // Returns once every run kept so far is on disk (or failed to be written).
  void wait_for_writes();

  // The file that keeps the run of `near_threshold` in `folder`.
  static std::filesystem::path file_of(const std::filesystem::path& folder,
                                       std::uint32_t near_threshold);

 private:
  struct Kept {
    std::uint32_t threshold = 0;
    DuplicateRun run;
    // Its file holds this run already (it was read from it, or handed to the writer).
    bool on_disk = false;
  };

  std::shared_ptr<const Kept> find(std::uint32_t threshold);
  void keep(std::shared_ptr<const Kept> kept);
  std::optional<KeptRunLabel> label_of(const db::CatalogSteps& catalog,
                                       std::uint32_t threshold) const;

  const std::optional<KeptRunsOnDisk> on_disk_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<const Kept>> kept_;  // guarded by mutex_; oldest first
  // Last: destroyed first, it writes what still waits while the rest is whole.
  std::unique_ptr<KeptRunWriter> writer_;          // when on disk
};

}  // namespace sorvi::analysis
