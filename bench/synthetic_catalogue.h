#pragma once
// What the benchmarks share: a synthetic library catalogue of a given size, a timer,
// medians, and the sqlite3 shell's timing of the same statement on the same file.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"

namespace sorvi::bench {

struct Timer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

double median(std::vector<double> values);

// The process's peak resident memory (VmHWM) since the start or the last reset, in MB;
// -1 when it cannot be read.
double peak_memory_mb();

// Starts the peak resident memory afresh from what the process holds now.
void reset_peak_memory();

// Fills the catalogue with `rows` media rows shaped like a real library: mostly phone
// photos over twenty years with busy summers, some videos, a third of them placed,
// labels on most, user tags on a few. The same rows on every run. Exits the program
// when a write fails.
void build_catalogue(db::CatalogDb& db, int rows);

// The sqlite3 shell's median "Run Time: real" of the statement over `runs` runs on the
// file, its output written in the shell's `mode` ("list", "json", ...) to /dev/null; a
// negative number when the shell is not there.
double shell_median_ms(const std::filesystem::path& file, const db::BuiltQuery& query, int runs,
                       std::string_view mode = "list");

// Asks the system to drop the file's pages (and its write-ahead log's) from its cache,
// as after a restart of the machine: the next read of them comes from the disk.
void forget_cached_pages(const std::filesystem::path& file);

// shell_median_ms, each run after forget_cached_pages.
double shell_cold_median_ms(const std::filesystem::path& file, const db::BuiltQuery& query,
                            int runs);

}  // namespace sorvi::bench
