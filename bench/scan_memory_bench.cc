// The memory a scan takes on a kept library shaped like a real one (shaped_library.h):
// a copy of its catalogue, scanned as the start_scan command scans it (its library
// folder and a small folder of new pictures), while another thread watches the
// process's resident memory. Prints the memory before the scan, the most it reached
// until "scan-seeded" (walk, settling of the rows whose files are not there, seeding)
// and until the end (indexing, statistics), and after; the scan's time beside `find`
// listing the same folders. The kept libraries' files are never written: the catalogue
// is copied into a scratch folder first. Asserts nothing.
//
//   scan_memory_bench [rows] [new pictures]
//
// The kept libraries are read from $SORVI_BENCH_LIBRARIES (else the build folder's
// "bench-libraries"); the scratch folder is $SORVI_BENCH_SCRATCH (else the system's
// temporary folder), and is removed at the end.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/event_sink.h"
#include "base/job_flags.h"
#include "core/db/open_database.h"
#include "core/db_engine/sqlite.h"
#include "core/scan/scan_job.h"
#include "shaped_library.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
namespace fs = std::filesystem;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return 0;
}

// The highest resident memory since the last take(), sampled every few milliseconds.
class MemoryWatch {
 public:
  MemoryWatch()
      : thread_([this] {
          while (!stop_) {
            const double now = resident_mb();
            double seen = peak_.load();
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;
  ~MemoryWatch() {
    stop_ = true;
    thread_.join();
  }

  double take() { return std::max(peak_.exchange(resident_mb()), resident_mb()); }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<double> peak_ = 0;
  std::thread thread_;
};

// Notes the memory's peak when the seeding is over.
class SeededWatch : public EventSink {
 public:
  explicit SeededWatch(MemoryWatch& watch) : watch_(watch) {}
  Status emit(std::string_view event, std::string) override {
    if (event == "scan-seeded") {
      seeded_peak = watch_.take();
      seeded_ms = timer_.ms();
    }
    return {};
  }
  double seeded_peak = 0;
  double seeded_ms = 0;

 private:
  MemoryWatch& watch_;
  bench::Timer timer_;
};

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string library_root(const fs::path& catalogue) {
  Result<db::CatalogDb> db = db::open_database(catalogue);
  if (!db) std::exit(1);
  auto connection = db->lock();
  Result<db::Statement> roots = connection->prepare("SELECT path FROM library_roots ORDER BY id");
  if (!roots || !roots->step().value_or(false)) {
    fmt::print(stderr, "the kept catalogue names no library folder\n");
    std::exit(1);
  }
  return roots->column_text(0).value_or("");
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int pictures = argc > 2 ? std::atoi(argv[2]) : 24;
  const fs::path kept = bench::kept_libraries_folder() / std::to_string(rows);
  if (!fs::exists(kept / "pristine.db")) {
    fmt::print(stderr, "no kept library of {} rows in {} (shaped_library {} builds it)\n", rows,
               kept.string(), rows);
    return 1;
  }
  const char* scratch_base = std::getenv("SORVI_BENCH_SCRATCH");
  const fs::path scratch = fs::path(scratch_base && *scratch_base ? scratch_base
                                                                  : fs::temp_directory_path().string()) /
                           fmt::format("scan-memory-{}", getpid());
  fs::create_directories(scratch / "data" / "thumbs");
  fs::copy_file(kept / "pristine.db", scratch / "data" / "sorvi.db");
  const fs::path added = scratch / "new pictures";
  fs::create_directories(added);
  for (int i = 0; i < pictures; ++i) {
    if (!shell(fmt::format("convert -size 96x64 plasma:fractal -seed {} '{}' 2>/dev/null", i + 1,
                           (added / fmt::format("IMG_{:04}.jpg", i)).string()))) {
      fmt::print(stderr, "ImageMagick's convert is needed\n");
      return 1;
    }
  }
  const std::string root = library_root(scratch / "data" / "sorvi.db");

  MemoryWatch watch;
  const double before = watch.take();
  auto events = std::make_shared<SeededWatch>(watch);
  if (!scan_running_flag().try_claim()) return 1;
  bench::Timer timer;
  scan::run_scan_thread({.catalogue_path = scratch / "data" / "sorvi.db",
                         .thumbs_dir = scratch / "data" / "thumbs",
                         .roots = {root, added.string()},
                         .session_id = "bench",
                         .events = events,
                         .data_folder = scan::DataFolder(scratch / "data")});
  const double scan_ms = timer.ms();
  const double indexing_peak = watch.take();

  bench::Timer find_timer;
  shell(fmt::format("find '{}' '{}' -type f > /dev/null", root, added.string()));
  const double find_ms = find_timer.ms();

  fmt::print("{} rows, a scan of the library and {} new pictures: {:.0f} ms (seeded after {:.0f} ms); "
             "find on the same folders {:.1f} ms\n",
             rows, pictures, scan_ms, events->seeded_ms, find_ms);
  fmt::print("memory: {:.0f} MB before, at most {:.0f} MB until seeded, at most {:.0f} MB while "
             "indexing, {:.0f} MB after\n",
             before, events->seeded_peak, indexing_peak, resident_mb());
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
