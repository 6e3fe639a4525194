#pragma once
// The library scan: walk the roots, seed one row per new file so the front end can show
// the whole library at once, then index every file and report progress by events.
//
// Events, in this order (payloads in scan_events.h):
//   "scan-seeded"    once, after the seeding (not when the seeding failed)
//   "scan-progress"  after every 8th file and after the last
//   "scan-done"      once, when the thread ends, however it ends
//
// The application's data folder is left out of the walk (data_folder.h). Before the
// seeding, the rows of files the walk no longer finds are settled (gone_files.h): a row
// whose file was renamed or moved follows it to its new path with everything the user
// gave it, the rows of files that are gone leave the library to wait for their
// pictures and then the catalogue, and those of drives that are away stay; the settling
// decides in a turn of the scan's at the library from the rows and files as it finds them
// there. The seeding records the device each file was found on
// (db/file_devices.h), by which the next scan tells a drive that is away.
//
// Only new files are seeded; a file whose row is current costs one stat, its share of
// one read of the rows below the roots in path order (library_on_record.h) and a stat of
// its thumbnail, whose size the row keeps (thumbnail_check.h), and is written neither by
// the seeding nor by the indexing (only its device, when the row holds another or none);
// a changed file (size or modification time differ from its row) is indexed again with
// a fresh thumbnail. The content of files is read on a pool of worker threads
// (content_reader_pool.h) while this thread writes the rows in file order, committing
// them in batches of at most eight, so that events, counts and rows are those of
// indexing the files one at a time. A file listed twice (roots that overlap) is read
// once; its second listing counts as its first did.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/content_reader_pool.h"
#include "core/scan/data_folder.h"
#include "core/scan/file_system_view.h"
#include "core/scan/identity_settlement.h"
#include "core/video/video_tool.h"

namespace sorvi::scan {

// What the start_scan command hands the scan thread.
struct ScanJob {
  std::filesystem::path catalogue_path;  // the data directory joined with "sorvi.db"
  std::filesystem::path thumbs_dir;      // AppState::thumbs_dir
  std::vector<std::string> roots;        // as the front end sent them, in order
  std::string session_id;                // echoed in every event
  std::shared_ptr<EventSink> events;     // must not be null
  DataFolder data_folder;                // AppState::data_dir, never catalogued
};

struct ScanOutcome {
  std::uint64_t discovered = 0;
  std::uint64_t indexed_ok = 0;
  std::uint64_t indexed_failed = 0;
  // The roots that were no existing folder (library_walker.h): the user hears which
  // folder the scan could not find; the rows below it are kept (gone_files.h).
  std::vector<std::string> missing_roots;
  // Other folders out of reach whose rows were kept, such as a drive away from its mount
  // point (gone_files.h's SettledRows::out_of_reach), so the user hears which.
  std::vector<std::string> out_of_reach;
};

struct ScanOptions {
  unsigned workers = default_index_workers();
  video::VideoTools video_tools;
  // Left out of the walk; run_scan_thread sets the job's.
  DataFolder data_folder;
  // What is asked about files the walk no longer finds; not owned, and outlives the scan.
  const FileSystemView* file_system = &real_file_system_view();
  // How long a row whose picture is found nowhere waits for it (identity_settlement.h);
  // none settles every row at once, as the end of a history.
  std::chrono::seconds gone_rows_wait = kGoneRowsWait;
};

// Starts a detached thread that runs run_scan_thread. Precondition: the caller has
// claimed scan_running_flag() (base/job_flags.h); the thread clears it when it ends.
// When no thread can be started the flag is cleared and the failure (a panic) is
// rethrown.
void start_scan_thread(ScanJob job);

// The scan thread's body: opens a catalogue of its own at job.catalogue_path, runs
// run_library_scan, clears scan_running_flag() and then emits "scan-done". When the
// scan fails it writes "sorvi: scan_roots: {}" with the error to standard error, and
// when the catalogue cannot be opened "sorvi: scan_roots: open catalogue {}: {}"; both
// report 0 for every count. The flag is cleared and
// "scan-done" (with zero counts) emitted also when a panic unwinds through it.
void run_scan_thread(ScanJob job, const ScanOptions& options = {});

// The scan itself on `db`, which nothing else may use meanwhile (its write batches span
// several calls). Fails only when a seeding transaction fails: chunks seeded before
// stay, and nothing is indexed. Files that fail write "sorvi: seed {}: {}" or
// "sorvi: index {}: {}" to standard error and count as failed; so does a picture that
// cannot be decoded, whose row is written all the same.
Result<ScanOutcome> run_library_scan(db::CatalogDb& db, std::span<const std::string> roots,
                                     const std::filesystem::path& thumbs_dir, EventSink& events,
                                     std::string_view session_id, const ScanOptions& options = {});

}  // namespace sorvi::scan
