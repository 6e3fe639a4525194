#include "core/db/open_database.h"
#include "core/scan/scan_job.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/job_flags.h"
#include "base/panic.h"
#include "base/text.h"
#include "core/db/file_devices.h"
#include "core/db/media_store.h"
#include "core/scan/base_media_item.h"
#include "core/scan/gone_files.h"
#include "core/scan/library_turn.h"
#include "core/scan/library_walker.h"
#include "core/scan/media_indexer.h"
#include "core/scan/row_batch.h"
#include "core/scan/scan_events.h"
#include "core/scan/library_on_record.h"
#include "core/scan/stored_file_state.h"
#include "core/system/free_memory.h"
#include "records/library_records.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// At most this many rows per seeding transaction, so other connections can write
// between chunks.
constexpr std::size_t kSeedChunk = 1000;
// "scan-progress" goes out after every kProgressEvery-th file; rows are committed
// before each, so the front end finds every file it was told about.
constexpr std::uint64_t kProgressEvery = 8;
constexpr double kMinElapsedSeconds = 0.001;

// Clears the scan-running flag and then sends "scan-done", once: with the outcome when
// the thread finishes, with zero counts when a panic unwinds past it.
class ScanEnding {
 public:
  ScanEnding(std::shared_ptr<EventSink> events, std::string session_id)
      : flag_(std::in_place, scan_running_flag()),
        events_(std::move(events)),
        session_id_(std::move(session_id)) {}
  ScanEnding(const ScanEnding&) = delete;
  ScanEnding& operator=(const ScanEnding&) = delete;

  ~ScanEnding() {
    if (!flag_) return;
    try {
      finish({});
    } catch (...) {
      // Already unwinding from a panic, which the thread's boundary reports.
    }
  }

  void finish(const ScanOutcome& outcome) {
    // Before the event, so that a front end reacting to it can start the next scan.
    flag_.reset();
    // An interface that stopped listening must not matter here.
    (void)emit_json(
        *events_, kScanDoneEvent,
        ScanDone{session_id_, outcome.discovered, outcome.indexed_ok, outcome.indexed_failed,
                 outcome.missing_roots, outcome.out_of_reach});
  }

 private:
  std::optional<JobFlagRelease> flag_;
  const std::shared_ptr<EventSink> events_;
  const std::string session_id_;
};

// What the index loop does with each listed file.
enum class Handling : std::uint8_t {
  kSkip,    // its row is current
  kRead,    // its content is read and its row written
  kRepeat,  // listed before (roots that overlap): it fares as its first listing did
  kGone,    // it left its place while the scan ran (a file operation took it away)
};

// Runs `write` in one of the scan's turns at the library (library_turn.h).
template <class Write>
auto in_scan_turn(const fs::path& catalogue, Write&& write) {
  Result<LibraryTurn> turn = LibraryTurn::for_scan(catalogue);
  // Without its lock file the scan writes as it would alone; only a file operation
  // going on at the same time could then meet its rows.
  if (!turn) fmt::print(stderr, "sorvi: scan turn: {}\n", turn.error().plain_text());
  return std::forward<Write>(write)();
}

struct Classified {
  std::vector<fs::path> to_read;                               // the files to read, in list order
  std::vector<Handling> handling;                              // per listed file
  std::unordered_map<std::size_t, std::size_t> first_listing;  // of each kRepeat file
};

// Seeds the new files of each chunk, records the device of every file whose row holds
// another or none, and sorts out which files need reading, all from what `record` found.
// A chunk takes a turn at the library only when it has something to write.
Result<Classified> seed_and_classify(db::CatalogDb& db, const fs::path& catalogue,
                                     const std::vector<fs::path>& files,
                                     const LibraryOnRecord& record) {
  Classified classified{{}, std::vector<Handling>(files.size(), Handling::kRead), {}};
  std::unordered_set<std::string> gone;
  for (std::size_t start = 0; start < files.size(); start += kSeedChunk) {
    const std::size_t end = std::min(files.size(), start + kSeedChunk);
    std::vector<MediaItem> seeds;
    std::vector<std::size_t> seeds_listed_at;
    std::vector<db::FileDevice> devices;
    for (std::size_t i = start; i < end; ++i) {
      const ExaminedFile& file = record.listed(i);
      if (!file.stat) {
        fmt::print(stderr, "sorvi: seed {}: {}\n", display_path(files[i]),
                   file.stat.failure().plain_text());
      } else {
        if (file.state == StoredRow::kCurrent) classified.handling[i] = Handling::kSkip;
        const auto device = static_cast<std::int64_t>(file.stat->device);
        if (file.row_id == 0 || file.row_device != device) {
          // Views into `files`, which outlive the chunk.
          devices.push_back({files[i].native(), device});
        }
        if (file.row_id == 0) {
          seeds.push_back(base_record_from_stat(files[i], *file.stat).item);
          seeds_listed_at.push_back(i);
        }
      }
      if (classified.handling[i] != Handling::kRead) continue;
      // Reading a file twice at once would only race with itself (its video frame and
      // thumbnail are written under one name), so a repeat waits for its first listing.
      if (file.listed_at == i) {
        classified.to_read.push_back(files[i]);
      } else {
        classified.handling[i] = Handling::kRepeat;
        classified.first_listing.emplace(i, file.listed_at);
      }
    }
    if (seeds.empty() && devices.empty()) continue;
    Status seeded = in_scan_turn(catalogue, [&]() -> Status {
      // A file operation may have taken files away while the scan waited for its turn:
      // they get no row, and are not read.
      std::vector<MediaItem> present;
      present.reserve(seeds.size());
      for (std::size_t s = 0; s < seeds.size(); ++s) {
        if (still_as_read(seeds[s])) {
          present.push_back(std::move(seeds[s]));
        } else {
          classified.handling[seeds_listed_at[s]] = Handling::kGone;
          gone.insert(files[seeds_listed_at[s]].native());
        }
      }
      seeds = std::move(present);
      if (Status done = db::seed_media_rows(db, seeds); !done) return done;
      if (Status recorded = db::record_file_devices(db, devices); !recorded) {
        // Without them the next scan judges these files' folders more cautiously: an
        // empty folder keeps the rows of its missing files.
        fmt::print(stderr, "sorvi: record devices: {}\n", recorded.error().plain_text());
      }
      return {};
    });
    if (!seeded) return fail(std::move(seeded.error()));
  }
  std::erase_if(classified.to_read,
                [&](const fs::path& file) { return gone.contains(file.native()); });
  return classified;
}

// Keeps the sizes of the thumbnails found whole by their ends, a chunk per turn, so that
// the next scan tells them whole by their size alone.
void record_whole_thumbnails(db::CatalogDb& db, const fs::path& catalogue,
                             std::span<const ThumbnailSize> sizes) {
  for (std::size_t start = 0; start < sizes.size(); start += kSeedChunk) {
    const auto chunk = sizes.subspan(start, std::min(kSeedChunk, sizes.size() - start));
    if (Status kept = in_scan_turn(catalogue, [&] { return record_thumbnail_sizes(db, chunk); });
        !kept) {
      // The next scan reads these thumbnails' ends again, and keeps their sizes then.
      fmt::print(stderr, "sorvi: record thumbnail sizes: {}\n", kept.error().plain_text());
      return;
    }
  }
}

// Settles the rows of the files the walk no longer finds and of files that changed
// (gone_files.h), in one of the scan's turns at the library, which decides from the rows
// and files as they are in it. When settling compares files by content, their hashes are
// read first, with no turn held, and the turn is taken again. The folders out of reach;
// none when settling failed.
std::optional<std::vector<std::string>> settle_rows(db::CatalogDb& db, const fs::path& catalogue,
                                     std::span<const std::string> roots,
                                     const std::vector<fs::path>& files,
                                     const fs::path& thumbs_dir, const ScanOptions& options,
                                     std::optional<LibraryOnRecord>& record) {
  std::vector<std::string> to_hash;
  std::optional<KnownHashes> hashes;
  for (;;) {
    Result<std::optional<SettledRows>> settled =
        in_scan_turn(catalogue, [&]() -> Result<std::optional<SettledRows>> {
          record.emplace(roots, files, options.workers);
          if (Status read = record->read_rows(db); !read) return fail(std::move(read.error()));
          if (!hashes) {
            to_hash = files_to_hash_for_settling(db, roots, *record, options.data_folder,
                                                 options.gone_rows_wait);
            if (!to_hash.empty()) return std::nullopt;
          }
          return settle_rows_of_missing_files(db, roots, *record, options.data_folder,
                                              thumbs_dir, *options.file_system,
                                              options.gone_rows_wait,
                                              hashes ? &*hashes : nullptr);
        });
    if (settled && !*settled) {
      hashes = read_hashes_ahead(to_hash, options.workers);
      continue;
    }
    if (!settled) {
      // The rows stay until a later scan; the files that are there are indexed all the
      // same.
      fmt::print(stderr, "sorvi: remove rows of gone files: {}\n", settled.error().plain_text());
      return std::nullopt;
    }
    return std::move((*settled)->out_of_reach);
  }
}

// How a listed file fared.
struct FileOutcome {
  std::optional<AppError> failure;
  bool gone = false;  // left its place while the scan ran: neither indexed nor failed
};

// The files handled since the last progress event, waiting for their rows' batch.
struct PendingFile {
  std::size_t index;             // in the file list
  FileOutcome outcome;           // a failure known before writing (the base record failed)
  std::optional<MediaContent> row;  // to be written
};

// Writes the rows of the pending files in one of the scan's turns, but only those whose
// files are still as they were read: a file operation may have moved files while the
// scan waited for its turn.
void write_pending_rows(db::CatalogDb& db, const fs::path& catalogue,
                        std::vector<PendingFile>& pending) {
  if (std::ranges::none_of(pending, [](const PendingFile& file) { return file.row.has_value(); })) {
    return;
  }
  in_scan_turn(catalogue, [&] {
    std::vector<MediaContent> rows;
    std::vector<PendingFile*> writers;
    for (PendingFile& file : pending) {
      if (!file.row) continue;
      if (!still_as_read(file.row->item)) {
        file.outcome = {std::nullopt, true};
        continue;
      }
      rows.push_back(std::move(*file.row));
      writers.push_back(&file);
    }
    const std::vector<Status> written = write_rows(db, rows);
    for (std::size_t i = 0; i < writers.size(); ++i) {
      if (!written[i]) writers[i]->outcome.failure = written[i].error();
    }
  });
}

ScanOptions with_data_folder(ScanOptions options, DataFolder data_folder) {
  options.data_folder = std::move(data_folder);
  return options;
}

}  // namespace

void start_scan_thread(ScanJob job) {
  try {
    spawn_detached([job = std::move(job)]() mutable { run_scan_thread(std::move(job)); });
  } catch (...) {
    scan_running_flag().clear();
    throw;
  }
}

void run_scan_thread(ScanJob job, const ScanOptions& options) {
  ScanEnding ending(job.events, job.session_id);
  ScanOutcome outcome;
  // The scan's peak adds to what the process holds when it starts: the blocks that
  // earlier work (a screen's reads, an analysis) freed are given back first.
  system::give_back_free_memory();
  {
    Result<db::CatalogDb> db = db::open_database(job.catalogue_path);
    if (!db) {
      fmt::print(stderr, "sorvi: scan_roots: open catalogue {}: {}\n",
                 display_path(job.catalogue_path), db.error().full_text());
    } else if (Result<ScanOutcome> scanned =
                   run_library_scan(*db, job.roots, job.thumbs_dir, *job.events, job.session_id,
                                    with_data_folder(options, job.data_folder))) {
      outcome = *scanned;
      // A first scan fills an empty catalogue: without statistics the planner takes the
      // media type for as selective as a day, and a year's page costs most of a second.
      db::refresh_statistics(*db);
    } else {
      fmt::print(stderr, "sorvi: scan_roots: {}\n", scanned.error().plain_text());
    }
  }
  // What the scan and its closed catalogue's page cache held.
  system::give_back_free_memory();
  ending.finish(outcome);
}

Result<ScanOutcome> run_library_scan(db::CatalogDb& db, std::span<const std::string> roots,
                                     const fs::path& thumbs_dir, EventSink& events,
                                     std::string_view session_id, const ScanOptions& options) {
  const fs::path catalogue = db.lock()->file_path();
  const std::vector<fs::path> files = list_media_files(roots, options.data_folder);
  const std::uint64_t total = files.size();
  std::optional<LibraryOnRecord> record;
  const std::int64_t written_before = db.lock()->total_changes();
  std::optional<std::vector<std::string>> out_of_reach =
      settle_rows(db, catalogue, roots, files, thumbs_dir, options, record);
  // Rows carried to their files' new paths or gone, and a settling that failed part-way,
  // leave rows other than those read.
  if (!out_of_reach || !record || db.lock()->total_changes() != written_before) {
    if (!record) record.emplace(roots, files, options.workers);
    // A failed read is taken for no rows: the files are seeded and indexed in full.
    (void)record->read_rows(db);
  }
  record_whole_thumbnails(db, catalogue, record->check_unsized_thumbnails());
  Result<Classified> classified = seed_and_classify(db, catalogue, files, *record);
  record.reset();
  // The rows below the roots were read while settling, a whole library's when its files
  // are away: what that took is given back before the indexing needs its own.
  system::give_back_free_memory();
  if (!classified) return fail(std::move(classified.error()));
  (void)emit_json(events, kScanSeededEvent, ScanSeeded{std::string(session_id), total});

  const Clock::time_point started = Clock::now();
  ContentReaderPool reader(std::move(classified->to_read), thumbs_dir,
                           {.workers = options.workers, .video_tools = options.video_tools});
  ScanOutcome outcome{.discovered = total,
                      .missing_roots = missing_roots(roots),
                      .out_of_reach = std::move(out_of_reach).value_or(std::vector<std::string>())};
  std::vector<PendingFile> pending;
  // The outcomes of files listed again later, by their first listing.
  std::unordered_map<std::size_t, FileOutcome> repeated_outcomes;
  for (const auto& [repeat, first] : classified->first_listing) repeated_outcomes[first];
  // Files whose content was read: the scan's speed. A file passed over as unchanged
  // costs one look-up, and 264,000 of those a second are no indexing speed.
  std::uint64_t read_so_far = 0;
  for (std::uint64_t done = 1; done <= total; ++done) {
    const fs::path& path = files[done - 1];
    PendingFile& file = pending.emplace_back(PendingFile{done - 1, {}, std::nullopt});
    const Handling handling = classified->handling[done - 1];
    if (handling == Handling::kGone) file.outcome.gone = true;
    if (handling == Handling::kRead) {
      ++read_so_far;
      Result<MediaContent> read = reader.next();
      if (read) {
        // Its row is kept with what could be read, but the scan does not pass it as
        // indexed: it has no thumbnail and none of the picture's fingerprints. The row
        // keeps the reason too (read_failures.h), so it is copied, not moved out.
        file.outcome.failure = read->undecodable;
        file.row = std::move(*read);
      } else {
        file.outcome.failure = std::move(read.error());
      }
    }
    if (done % kProgressEvery != 0 && done != total) continue;

    write_pending_rows(db, catalogue, pending);
    for (PendingFile& handled : pending) {
      // A first listing always comes before its repeats, in this batch or an earlier one.
      if (classified->handling[handled.index] == Handling::kRepeat) {
        handled.outcome = repeated_outcomes.at(classified->first_listing.at(handled.index));
      } else if (const auto first = repeated_outcomes.find(handled.index);
                 first != repeated_outcomes.end()) {
        first->second = handled.outcome;
      }
      if (handled.outcome.gone) continue;
      if (handled.outcome.failure) {
        fmt::print(stderr, "sorvi: index {}: {}\n", display_path(files[handled.index]),
                   handled.outcome.failure->plain_text());
        ++outcome.indexed_failed;
      } else {
        ++outcome.indexed_ok;
      }
    }
    pending.clear();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    (void)emit_json(events, kScanProgressEvent,
                    ScanProgress{.session_id = std::string(session_id),
                                 .phase = "index",
                                 .done = done,
                                 .total = total,
                                 .current_path = display_path(path),
                                 .items_per_sec = static_cast<double>(read_so_far) /
                                                  std::max(elapsed, kMinElapsedSeconds)});
  }
  return outcome;
}

}  // namespace sorvi::scan
