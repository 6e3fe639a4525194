// index_bench: what the library scan costs, beside standard tools doing part of the
// same work on the same files and the same cores.
//
//   index_bench [--photos N] [--cores C] [--files F] [--rounds R] [--large L] [--huge H]
//               [--folder DIR]
//
// 0. Real files (with --folder): copies of the JPEGs and PNGs in DIR, indexed by the
//    scan job against vipsthumbnail on the same copies, all of them, the JPEGs alone and
//    the PNGs alone, as in step 1.
// 1. Full index: generates N 12-megapixel JPEGs with EXIF (ImageMagick's convert and
//    exiftool; 16 distinct pictures copied round-robin, each copy with its own EXIF),
//    scans them into a fresh catalogue with the real scan job, and prints files per
//    second and the process's peak memory; then runs vipsthumbnail alone (512-pixel
//    thumbnails) over the same files through `xargs -P C`. Both sides run on the same C
//    cores (default: all this process may use); the page cache is warm for both.
// 2. Memory with large files: the peak while scanning L uncompressed TIFFs of 243 MB
//    (default 6), and H PNGs of 14000 x 14000 pixels that take a few hundred kilobytes
//    on disk (default 12), both made by libvips' command-line tool.
// 3. Durability: what a commit costs with synchronous=FULL (the catalogue's setting)
//    against NORMAL, on commits of 8 rows as the scan makes them, and what that adds to
//    the full index of step 1.
// 4. Rescan: a tree of F empty files (default 100,000) whose rows are current, their
//    thumbnails on disk as indexing leaves them (a small JPEG for each, so the scan
//    finds each row's thumbnail whole and reads no file again), scanned again, against
//    `find ROOT -printf '%s %T@\n'` over the same tree; once first with the catalogue
//    and the thumbnails dropped from the page cache, as after a start. Then once more
//    after a start with the thumbnails' sizes forgotten, as a catalogue of a build that
//    kept none has them: that rescan reads each thumbnail's ends and keeps its size.
// Each side reports its best of R rounds (default 3).

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/event_sink.h"
#include "base/job_flags.h"
#include "core/db/file_devices.h"
#include "core/db/open_database.h"
#include "core/db/media_store.h"
#include "core/scan/base_media_item.h"
#include "core/scan/scan_job.h"
#include "pinned_cores.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorvi::bench::allowed_cores;
using sorvi::bench::pin_to_cores;
using Clock = std::chrono::steady_clock;
using sorvi::MediaItem;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the program with standard output to `out` (or ours); its exit code.
int run(const std::vector<std::string>& argv, const char* out = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_TRUNC, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run_or_die(const std::vector<std::string>& argv, const char* out = nullptr) {
  if (run(argv, out) != 0) {
    fmt::print(stderr, "index_bench: {} failed\n", argv.front());
    std::exit(1);
  }
}

// Runs `work(i)` for i in [0, count) on `threads` threads.
template <class Work>
void in_parallel(int count, unsigned threads, Work work) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& t : pool) t.join();
}

// Starts the peak resident memory over from what the process holds now.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peak resident memory of this process since start (or the last reset), in MB.
double peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::vector<fs::path> make_photos(const fs::path& folder, int count, unsigned threads) {
  const int distinct = std::min(count, 16);
  fs::create_directories(folder / "masters");
  in_parallel(distinct, threads, [&](int i) {
    // Plasma with grain compresses like a real photo (about 4 MB at quality 90).
    run_or_die({"convert", "-seed", std::to_string(i + 1), "-size", "1000x750", "plasma:fractal",
                "-resize", "4000x3000!", "-attenuate", "0.3", "+noise", "Gaussian", "-quality",
                "90", (folder / "masters" / fmt::format("{}.jpg", i)).string()});
  });
  std::vector<fs::path> photos;
  for (int i = 0; i < count; ++i) {
    photos.push_back(folder / "photos" / fmt::format("photo_{:04}.jpg", i));
    fs::create_directories(photos.back().parent_path());
    fs::copy_file(folder / "masters" / fmt::format("{}.jpg", i % distinct), photos.back(),
                  fs::copy_options::overwrite_existing);
  }
  in_parallel(count, threads, [&](int i) {
    run_or_die({"exiftool", "-q", "-overwrite_original", "-Make=Canon", "-Model=EOS R6",
                "-LensModel=RF24-105mm F4 L IS USM",
                fmt::format("-DateTimeOriginal=2023:07:01 10:{:02}:{:02}", i / 60 % 60, i % 60),
                "-ISO=400", "-FNumber=4", "-ExposureTime=1/250", "-FocalLength=50",
                "-GPSLatitude=60.17", "-GPSLatitudeRef=N", "-GPSLongitude=24.94",
                "-GPSLongitudeRef=E", photos[static_cast<std::size_t>(i)].string()});
  });
  fs::remove_all(folder / "masters");
  return photos;
}

class CountingSink : public sorvi::EventSink {
 public:
  sorvi::Status emit(std::string_view, std::string) override {
    ++events;
    return {};
  }
  std::atomic<int> events{0};
};

// One run of the real scan job over `root` into the catalogue at `catalogue`; seconds.
double scan_seconds(const fs::path& root, const fs::path& catalogue, const fs::path& thumbs) {
  auto sink = std::make_shared<CountingSink>();
  const auto start = Clock::now();
  sorvi::scan_running_flag().try_claim();
  sorvi::scan::run_scan_thread(
      sorvi::scan::ScanJob{catalogue, thumbs, {root.string()}, "bench", sink});
  return seconds_since(start);
}

double vipsthumbnail_seconds(const fs::path& photos, const fs::path& out, unsigned cores) {
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path list = out / "list";
  int count = 0;
  {
    std::ofstream names(list);
    for (const auto& entry : fs::directory_iterator(photos)) {
      names << entry.path().string() << '\0';
      ++count;
    }
  }
  // About four runs per core: enough to keep every core busy to the end, few enough that
  // vipsthumbnail's start-up hardly counts.
  const int per_run = std::max(1, count / static_cast<int>(4 * cores));
  const auto start = Clock::now();
  run_or_die({"xargs", "-0", "-a", list.string(), "-P", std::to_string(cores), "-n",
              std::to_string(per_run), "vipsthumbnail", "--size", "512", "-o",
              (out / "%s_512.jpg[Q=75,strip]").string()});
  return seconds_since(start);
}

// `count` copies of one picture that libvips' tool makes with `args` (its output path
// appended after the operation name), in a folder of their own.
fs::path make_copies(const fs::path& folder, int count, const std::string& operation,
                     const std::vector<std::string>& args, const std::string& extension) {
  fs::create_directories(folder);
  const fs::path master = folder.parent_path() / ("master" + extension);
  std::vector<std::string> argv = {"vips", operation, master.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  run_or_die(argv);
  for (int i = 0; i < count; ++i) {
    fs::copy_file(master, folder / fmt::format("picture_{:02}{}", i, extension));
  }
  fs::remove(master);
  return folder;
}

// Copies the JPEGs and PNGs of `source` (not its subfolders) into `folder`/all, and
// again by format into `folder`/jpeg and `folder`/png; how many of each.
std::pair<int, int> copy_real_files(const fs::path& source, const fs::path& folder) {
  int jpegs = 0, pngs = 0;
  for (const char* sub : {"all", "jpeg", "png"}) fs::create_directories(folder / sub);
  for (const auto& entry : fs::directory_iterator(source)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool jpeg = extension == ".jpg" || extension == ".jpeg";
    if (!entry.is_regular_file() || (!jpeg && extension != ".png")) continue;
    fs::copy_file(entry.path(), folder / "all" / entry.path().filename());
    fs::copy_file(entry.path(), folder / (jpeg ? "jpeg" : "png") / entry.path().filename());
    ++(jpeg ? jpegs : pngs);
  }
  return {jpegs, pngs};
}

// The scan job against vipsthumbnail on the files of `photos`, best of `rounds` each.
void compare_with_vipsthumbnail(const char* label, const fs::path& photos, int count,
                                const fs::path& work, unsigned cores, int rounds) {
  if (count == 0) return;
  vipsthumbnail_seconds(photos, work / "vips", cores);  // warms the page cache
  double ours = 1e300, theirs = 1e300;
  for (int r = 0; r < rounds; ++r) {
    fs::remove_all(work / "catalogue");
    fs::remove_all(work / "thumbs");
    ours = std::min(ours, scan_seconds(photos, work / "catalogue" / "sorvi.db", work / "thumbs"));
    theirs = std::min(theirs, vipsthumbnail_seconds(photos, work / "vips", cores));
  }
  fmt::print(
      "  {:5} {:3} files: scan job {:7.1f} files/s, vipsthumbnail {:7.1f} files/s, "
      "ratio {:.2f} (target at least 1.0)\n",
      label, count, count / ours, count / theirs, theirs / ours);
}

// Scans `root` into a fresh catalogue; the peak memory of the scan alone, in MB.
double scan_peak_mb(const fs::path& root, const fs::path& work) {
  fs::remove_all(work / "peak-catalogue");
  fs::remove_all(work / "peak-thumbs");
  reset_peak_memory();
  scan_seconds(root, work / "peak-catalogue" / "sorvi.db", work / "peak-thumbs");
  return peak_memory_mb();
}

// The median time of one commit of 8 rows, in ms, with the given synchronous setting.
double commit_ms(const fs::path& catalogue, const char* synchronous, int commits) {
  sorvi::Result<sorvi::db::CatalogDb> db = sorvi::db::open_database(catalogue);
  if (!db || !db->lock()->exec(fmt::format("PRAGMA synchronous={}", synchronous))) std::exit(8);
  std::vector<double> times;
  for (int c = 0; c < commits; ++c) {
    const auto start = Clock::now();
    if (!db->lock()->exec("BEGIN")) std::exit(9);
    for (int r = 0; r < 8; ++r) {
      MediaItem row;
      row.file_path = fmt::format("/bench/{}/{}/{}.jpg", synchronous, c, r);
      row.file_name = fmt::format("{}.jpg", r);
      row.media_type = "photo";
      if (!sorvi::db::upsert_media_item(*db, row)) std::exit(10);
    }
    if (!db->lock()->exec("COMMIT")) std::exit(11);
    times.push_back(seconds_since(start) * 1000);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// F empty files in folders of 1000, with current rows in the catalogue. A row is current
// only with its thumbnail whole on disk: without one the scan reads the file again to
// make it (as it must after a thumbnail was lost), and a rescan of rows pointing at no
// thumbnail timed that re-reading of every file instead. Each row has a thumbnail file
// of its own, as indexing leaves them, so that a scan after a start finds them outside
// the page cache as it would. The catalogue's thumbnails, one per line, go to `listing`.
void make_indexed_tree(const fs::path& root, const fs::path& catalogue, int files,
                       const fs::path& listing) {
  const fs::path thumbs = catalogue.parent_path() / "thumbs";
  const fs::path master = thumbs / "master.jpg";
  fs::create_directories(thumbs);
  run_or_die({"convert", "-size", "16x12", "xc:gray", master.string()});
  const auto thumbnail_size = static_cast<std::int64_t>(fs::file_size(master));
  std::ofstream thumbnails(listing);
  std::vector<MediaItem> rows;
  for (int i = 0; i < files; ++i) {
    const fs::path file = root / fmt::format("d{:03}", i / 1000) / fmt::format("f{:05}.jpg", i);
    const fs::path thumbnail =
        thumbs / fmt::format("{:03}", i / 1000) / fmt::format("{}_512_o3.jpg", i);
    if (i % 1000 == 0) {
      fs::create_directories(file.parent_path());
      fs::create_directories(thumbnail.parent_path());
    }
    std::ofstream{file};
    fs::copy_file(master, thumbnail);
    thumbnails << thumbnail.string() << '\n';
    sorvi::Result<MediaItem> row = sorvi::scan::base_media_item_for_path(file);
    if (!row) std::exit(4);
    row->thumbnail_path = thumbnail.string();
    rows.push_back(std::move(*row));
  }
  sorvi::Result<sorvi::db::CatalogDb> db = sorvi::db::open_database(catalogue);
  if (!db || !db->lock()->exec("BEGIN")) std::exit(5);
  struct stat root_info {};
  if (::stat(root.c_str(), &root_info) != 0) std::exit(14);
  const auto device = static_cast<std::int64_t>(root_info.st_dev);
  std::vector<sorvi::db::FileDevice> devices;
  for (const MediaItem& row : rows) {
    // As indexing writes it: with the size of the thumbnail it made.
    if (!sorvi::db::upsert_indexed_media_item(*db, row, {.thumbnail_size = thumbnail_size})) {
      std::exit(6);
    }
    devices.push_back({row.file_path, device});
  }
  // As the scan that found the files leaves their rows.
  if (!sorvi::db::record_file_devices(*db, devices)) std::exit(13);
  if (!db->lock()->exec("COMMIT")) std::exit(7);
  // As the scan that indexed them leaves a catalogue: with its planner's statistics.
  sorvi::db::refresh_statistics(*db);
}

// Asks the kernel to forget the cached pages of the files listed in `listing` (one path
// a line) and of the catalogue with its journal files.
void drop_from_page_cache(const fs::path& listing, const fs::path& catalogue) {
  const auto drop = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);  // dirty pages are not dropped
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  };
  std::ifstream paths(listing);
  for (std::string path; std::getline(paths, path);) drop(path);
  for (const char* suffix : {"", "-wal", "-shm"}) drop(catalogue.string() + suffix);
}

// Step 1: `photos` generated JPEGs, scan job against vipsthumbnail; the scan's seconds.
double full_index_case(const fs::path& work, int photos, unsigned cores, int rounds) {
  fmt::print("index_bench: {} cores; generating {} JPEGs of 4000x3000 with EXIF in {}\n", cores,
             photos, work.string());
  make_photos(work, photos, cores);
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(work / "photos")) bytes += entry.file_size();

  // Warm the page cache and the libraries for both sides.
  vipsthumbnail_seconds(work / "photos", work / "vips", cores);
  double ours = 1e300, theirs = 1e300;
  for (int r = 0; r < rounds; ++r) {
    fs::remove_all(work / "catalogue");
    fs::remove_all(work / "thumbs");
    ours = std::min(
        ours, scan_seconds(work / "photos", work / "catalogue" / "sorvi.db", work / "thumbs"));
    theirs = std::min(theirs, vipsthumbnail_seconds(work / "photos", work / "vips", cores));
  }
  const double peak_mb = peak_memory_mb();
  fmt::print("  photos: {}, mean size {:.1f} MB\n", photos, bytes / 1e6 / photos);
  fmt::print("  full index, scan job ({} workers)     {:8.1f} files/s\n",
             sorvi::scan::default_index_workers(), photos / ours);
  fmt::print("  vipsthumbnail --size 512 (xargs -P {})  {:8.1f} files/s\n", cores, photos / theirs);
  fmt::print("  ratio scan / vipsthumbnail             {:8.2f} (target at least 1.0)\n",
             theirs / ours);
  fmt::print("  peak memory of the scan                {:8.0f} MB (target under 600)\n", peak_mb);
  const fs::path small_photos = work / "photos";
  fmt::print("  peak memory, small files again         {:8.0f} MB\n",
             scan_peak_mb(small_photos, work));
  fs::remove_all(work / "photos");
  fs::remove_all(work / "thumbs");
  fs::remove_all(work / "vips");
  return ours;
}

}  // namespace

int main(int argc, char** argv) {
  int photos = 200, files = 100'000, rounds = 3, large = 6, huge = 12;
  fs::path folder;
  unsigned cores = allowed_cores();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--photos") photos = std::max(0, value);
    if (flag == "--files") files = std::max(0, value);
    if (flag == "--rounds") rounds = std::max(1, value);
    if (flag == "--cores") cores = static_cast<unsigned>(std::max(1, value));
    if (flag == "--large") large = std::max(0, value);
    if (flag == "--huge") huge = std::max(0, value);
    if (flag == "--folder") folder = argv[i + 1];
  }
  cores = std::min(cores, allowed_cores());
  pin_to_cores(cores);

  const fs::path work = fs::temp_directory_path() / fmt::format("sorvi-index-bench-{}", getpid());
  fs::create_directories(work);
  if (!folder.empty()) {
    const auto [jpegs, pngs] = copy_real_files(folder, work / "real");
    fmt::print("index_bench: {} cores; {} JPEGs and {} PNGs from {}, {} workers\n", cores, jpegs,
               pngs, folder.string(), sorvi::scan::default_index_workers());
    compare_with_vipsthumbnail("all", work / "real" / "all", jpegs + pngs, work, cores, rounds);
    compare_with_vipsthumbnail("JPEG", work / "real" / "jpeg", jpegs, work, cores, rounds);
    compare_with_vipsthumbnail("PNG", work / "real" / "png", pngs, work, cores, rounds);
    fmt::print("  peak memory of the scan, all files   {:8.0f} MB (target under 600)\n",
               scan_peak_mb(work / "real" / "all", work));
    fs::remove_all(work / "real");
  }
  double index_seconds = 0;
  if (photos > 0) index_seconds = full_index_case(work, photos, cores, rounds);

  fmt::print("index_bench: memory with large files\n");
  // Each case: how many, the folder, the picture's side in pixels, its format.
  struct LargeCase {
    int count;
    const char* folder;
    const char* side;
    const char* extension;
    const char* label;
  };
  const LargeCase large_cases[] = {
      {large, "large", "9000", ".tif", "uncompressed TIFFs of 243 MB"},
      {huge, "huge", "14000", ".png", "PNGs of 14000x14000"},
  };
  for (const LargeCase& c : large_cases) {
    if (c.count == 0) continue;
    const fs::path copies = make_copies(work / c.folder, c.count, "black",
                                        {c.side, c.side, "--bands", "3"}, c.extension);
    fmt::print("  {:2} {:28} peak {:6.0f} MB (target under 600)\n", c.count, c.label,
               scan_peak_mb(copies, work));
    fs::remove_all(copies);
  }

  if (photos > 0) {
    fmt::print("index_bench: durability of commits (8 rows each, as the scan commits)\n");
    const fs::path durable = work / "durable" / "sorvi.db";
    const double full_ms = commit_ms(durable, "FULL", 200);
    const double normal_ms = commit_ms(durable, "NORMAL", 200);
    const double extra_seconds = (full_ms - normal_ms) / 1000 * std::ceil(photos / 8.0);
    fmt::print("  commit, synchronous=FULL               {:8.2f} ms\n", full_ms);
    fmt::print("  commit, synchronous=NORMAL             {:8.2f} ms\n", normal_ms);
    fmt::print("  added to the full index of {} photos  at most {:.3f} s of {:.2f} s ({:.1f} %)\n",
               photos, extra_seconds, index_seconds, 100 * extra_seconds / index_seconds);
  }

  if (files > 0) {
    fmt::print("index_bench: a tree of {} files with current rows\n", files);
    const fs::path tree = work / "tree";
    const fs::path catalogue = work / "tree-catalogue" / "sorvi.db";
    const fs::path thumbnails = work / "thumbnails.txt";
    make_indexed_tree(tree, catalogue, files, thumbnails);
    run_or_die({"find", tree.string(), "-printf", "%s %T@\n"}, "/dev/null");  // warm
    // As after a start: the catalogue and the thumbnails out of the page cache (only
    // these files, so other programs on the machine keep theirs; the folders' entries
    // stay cached for both sides).
    drop_from_page_cache(thumbnails, catalogue);
    const double first = scan_seconds(tree, catalogue, work / "thumbs");
    double rescan = 1e300, find = 1e300;
    for (int r = 0; r < rounds; ++r) {
      rescan = std::min(rescan, scan_seconds(tree, catalogue, work / "thumbs"));
      const auto start = Clock::now();
      run_or_die({"find", tree.string(), "-printf", "%s %T@\n"}, "/dev/null");
      find = std::min(find, seconds_since(start));
    }
    fmt::print("  first rescan, files out of the cache   {:8.3f} s\n", first);
    fmt::print("  rescan of unchanged files, scan job    {:8.3f} s\n", rescan);
    fmt::print("  find -printf '%s %T@'                  {:8.3f} s\n", find);
    fmt::print("  ratio scan / find                      {:8.2f} (target at most 3)\n",
               rescan / find);
    fmt::print("  ratio first rescan / find              {:8.2f} (target at most 3)\n",
               first / find);
    // A catalogue of a build that kept no thumbnail sizes: its first rescan reads every
    // thumbnail's ends once and keeps their sizes.
    {
      sorvi::Result<sorvi::db::CatalogDb> db = sorvi::db::open_database(catalogue);
      if (!db || !db->lock()->exec("UPDATE media_items SET thumbnail_size = NULL")) std::exit(12);
    }
    drop_from_page_cache(thumbnails, catalogue);
    const double unsized = scan_seconds(tree, catalogue, work / "thumbs");
    drop_from_page_cache(thumbnails, catalogue);
    const double sized_again = scan_seconds(tree, catalogue, work / "thumbs");
    fmt::print("  first rescan, no sizes kept yet        {:8.3f} s (once, after an upgrade)\n",
               unsized);
    fmt::print("  the first rescan after it              {:8.3f} s\n", sized_again);
  }
  fs::remove_all(work);
  return 0;
}
