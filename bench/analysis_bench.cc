// analysis_bench: the organisation analysis on synthetic libraries shaped like real ones
// (scenes of alike shots with a few bits of their difference hashes changed, bursts a
// second apart, exact copies), beside a reference on the same work.
//
// 1. Near-duplicate grouping of 50,000 rows at threshold 10, on every core and on one
//    thread, beside a reference loop: one thread comparing every pair with XOR and the
//    processor's population count and counting the close ones (the least any all-pairs
//    method does; it builds no groups).
// 2. The same at thresholds 32 and 63 (hundreds of millions and over a billion close
//    pairs, every one seen and joined, none stored) and 64 (every row in one group):
//    time and peak memory.
// 3. The duplicate analysis job and the highlight recompute on a 500,000-row catalogue:
//    load, groupings, scores and store, beside the sqlite3 shell reading the same rows;
//    peak memory.
//
// Usage: analysis_bench [ROWS]   (the catalogue's rows; 500000 by default)

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/grouping.h"
#include "core/analysis/hamming_components.h"
#include "core/analysis/highlight_scores.h"
#include "core/analysis/media_row.h"
#include "core/db/catalog_db.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {
namespace {

// The process's peak resident memory since the last reset, in MB.
double peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One shot of the synthetic library.
struct Shot {
  std::int64_t time = 0;
  std::uint64_t phash = 0;
  std::uint64_t content = 0;  // stands for the file's content hash
};

// Scenes of 1 to 12 alike shots (hashes within 6 bits of the scene's), a third of them
// bursts one second apart, the rest minutes apart; scenes hours to days apart; one shot
// in twenty stored twice. In time order.
std::vector<Shot> synthetic_shots(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Shot> shots;
  std::int64_t time = 1104537600;  // 2005-01-01
  std::uint64_t content = 0;
  while (shots.size() < count) {
    const std::uint64_t centre = random();
    const bool burst = random() % 3 == 0;
    time += 3600 + static_cast<std::int64_t>(random() % (3 * 86'400));
    for (std::uint64_t k = 1 + random() % 12; k > 0 && shots.size() < count; --k) {
      std::uint64_t hash = centre;
      for (std::uint64_t flips = random() % 7; flips > 0; --flips) hash ^= 1ull << (random() % 64);
      time += burst ? 1 : 30 + static_cast<std::int64_t>(random() % 600);
      shots.push_back({time, hash, ++content});
      if (random() % 20 == 0 && shots.size() < count) shots.push_back(shots.back());
    }
  }
  return shots;
}

[[gnu::target("popcnt")]] std::uint64_t reference_close_pairs(const std::vector<std::uint64_t>& h,
                                                               std::uint32_t threshold) {
  std::uint64_t close = 0;
  for (std::size_t i = 0; i < h.size(); ++i) {
    for (std::size_t j = i + 1; j < h.size(); ++j) {
      close += static_cast<std::uint32_t>(__builtin_popcountll(h[i] ^ h[j])) <= threshold;
    }
  }
  return close;
}

std::size_t group_count(const std::vector<std::uint32_t>& labels) {
  std::vector<std::size_t> size(labels.size(), 0);
  for (std::uint32_t label : labels) ++size[label];
  std::size_t groups = 0;
  for (std::size_t s : size) groups += s > 1;
  return groups;
}

void near_duplicate_figures() {
  const std::vector<Shot> shots = synthetic_shots(50'000, 1);
  std::vector<std::uint64_t> hashes;
  for (const Shot& shot : shots) hashes.push_back(shot.phash);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  fmt::print("Near-duplicate grouping of {} rows\n", hashes.size());
  for (std::uint32_t threshold : {10u, 32u, 63u, 64u}) {
    for (unsigned threads : {cores, 1u}) {
      reset_peak_memory();
      const double before_mb = peak_memory_mb();
      Timer timer;
      const std::vector<std::uint32_t> labels =
          analysis::hamming_components(hashes, threshold, {analysis::PairSearch::kAuto, threads});
      const double ms = timer.ms();
      fmt::print("  threshold {:2}, {:2} thread(s)     {:9.1f} ms  {:6} groups  peak {:6.0f} MB "
                 "({:+.0f} MB)\n",
                 threshold, threads, ms, group_count(labels), peak_memory_mb(),
                 peak_memory_mb() - before_mb);
    }
  }
  Timer timer;
  const std::uint64_t close = reference_close_pairs(hashes, 10);
  fmt::print("  reference loop, threshold 10, 1 thread  {:9.1f} ms  ({} close pairs counted)\n",
             timer.ms(), close);
  fmt::print("  multi-index search, threshold 10, 1 thread, same rows: ");
  timer = Timer();
  analysis::hamming_components(hashes, 10, {analysis::PairSearch::kMultiIndex, 1});
  fmt::print("{:.1f} ms\n", timer.ms());
}

void fill_catalogue(db::CatalogDb& db, std::size_t rows) {
  const std::vector<Shot> shots = synthetic_shots(rows, 2);
  std::mt19937_64 random(3);
  auto connection = db.lock();
  if (!connection->exec("BEGIN")) std::exit(1);
  for (std::size_t k = 0; k < shots.size(); ++k) {
    const Shot& shot = shots[k];
    const std::string name = fmt::format("IMG_{:07}.jpg", k);
    const bool placed = random() % 3 == 0;
    Status inserted = connection->execute(
        "INSERT INTO media_items (file_path, file_name, file_size, file_hash, media_type, width, "
        "height, captured_at, phash, blur_score, face_count, aesthetic_score, gps_lat, gps_lon, "
        "place_city, place_country, modified_at) VALUES (?1, ?2, ?3, ?4, 'photo', 4032, 3024, ?5, "
        "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?5)",
        "/home/me/Pictures/" + name, name,
        static_cast<std::int64_t>(2'000'000 + random() % 4'000'000),
        fmt::format("{:064x}", shot.content), rfc3339_utc(shot.time),
        fmt::format("{:016x}", shot.phash),
        static_cast<double>(random() % 6000) / 100.0, static_cast<std::int64_t>(random() % 4),
        3.5 + static_cast<double>(random() % 600) / 100.0,
        placed ? std::optional<double>(40.0 + static_cast<double>(random() % 2000) / 100.0)
               : std::nullopt,
        placed ? std::optional<double>(static_cast<double>(random() % 3000) / 100.0) : std::nullopt,
        placed ? std::optional<std::string>("Helsinki") : std::nullopt,
        placed ? std::optional<std::string>("Finland") : std::nullopt);
    if (!inserted) {
      fmt::print(stderr, "insert: {}\n", inserted.error().full_text());
      std::exit(1);
    }
  }
  if (!connection->exec("COMMIT")) std::exit(1);
}

void catalogue_figures(std::size_t rows) {
  char pattern[] = "/tmp/sorvi-analysis-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::exit(1);
  const std::filesystem::path dir = pattern;
  {
    Result<db::CatalogDb> opened = db::open_database(dir / "sorvi.db");
    if (!opened) std::exit(1);
    Timer timer;
    fill_catalogue(*opened, rows);
    fmt::print("\nCatalogue of {} photos built in {:.1f} s\n", rows, timer.ms() / 1000);
  }
  // Reopen, so the planner's statistics are taken as at a normal start.
  db::SharedDb shared = db::make_shared_db(*db::open_database(dir / "sorvi.db"));

  RecordingEventSink events;
  reset_peak_memory();
  Timer timer;
  const std::size_t groups = analysis::analyze_duplicates(events, shared, 10)->size();
  fmt::print("  duplicate analysis job (50,000 newest, threshold 10)  {:8.1f} ms  {} groups  "
             "peak {:.0f} MB\n",
             timer.ms(), groups, peak_memory_mb());

  auto catalog = shared->lock();
  db::CatalogDb& db = **catalog;
  reset_peak_memory();
  const double before_mb = peak_memory_mb();
  timer = Timer();
  const Result<std::uint64_t> scored = analysis::recompute_highlight_scores(db);
  fmt::print("  highlight recompute, whole call           {:8.1f} ms  {} rows  peak {:.0f} MB "
             "({:+.0f} MB; target 30 s)\n",
             timer.ms(), scored.value_or(0), peak_memory_mb(), peak_memory_mb() - before_mb);

  // The same work step by step.
  timer = Timer();
  const std::vector<analysis::MediaRow> loaded =
      *analysis::load_media_rows(db, analysis::kHighlightRows);
  const double load_ms = timer.ms();
  timer = Timer();
  const std::size_t exact = analysis::exact_duplicate_groups(loaded).size();
  const double exact_ms = timer.ms();
  timer = Timer();
  const std::size_t near = analysis::near_duplicate_groups(loaded, 10).size();
  const double near_ms = timer.ms();
  timer = Timer();
  const std::size_t bursts = analysis::burst_groups(loaded, 2, 14).size();
  const double bursts_ms = timer.ms();
  timer = Timer();
  const std::vector<db::HighlightUpdate> updates = analysis::highlight_updates(loaded);
  const double compute_ms = timer.ms();
  timer = Timer();
  if (!db::store_highlight_scores(db, updates)) std::exit(1);
  const double store_ms = timer.ms();
  fmt::print("    load {:.0f} ms; groupings and scores {:.0f} ms ({} exact groups {:.0f} ms, "
             "{} near groups {:.0f} ms, {} bursts {:.0f} ms); store {:.0f} ms\n",
             load_ms, compute_ms, exact, exact_ms, near, near_ms, bursts, bursts_ms, store_ms);
  const double shell_ms =
      shell_median_ms(dir / "sorvi.db", analysis::media_rows_query(analysis::kHighlightRows), 3);
  fmt::print("  sqlite3 shell reading the same rows        {:8.1f} ms\n", shell_ms);

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 500'000;
  sorvi::bench::near_duplicate_figures();
  sorvi::bench::catalogue_figures(rows);
}
