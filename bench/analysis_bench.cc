// analysis_bench: the organisation analysis on synthetic libraries shaped like real ones
// (scenes of alike shots with a few bits of their difference hashes changed, bursts a
// second apart, exact copies), beside a reference on the same work.
//
// 1. The search for close difference hashes among 50,000 rows at threshold 10, on every
//    core and on one thread, beside a reference loop: one thread comparing every pair
//    with XOR and the processor's population count and counting the close ones (the
//    least any all-pairs method does; it builds no groups).
// 2. The same at thresholds 32 and 63 (hundreds of millions and over a billion close
//    pairs, every one seen and joined, none stored) and 64 (every row in one group):
//    time and peak memory.
// 3. The whole near-duplicate grouping of the same rows at threshold 10: the search,
//    then the second look at every close pair (looks in memory, one picture per
//    scene), as the duplicate analysis runs it.
// 4. The duplicate analysis job and the highlight recompute on a 500,000-row catalogue
//    whose rows have real thumbnails (one per scene, 200 pictures): the job when no look
//    is kept yet (each candidate's thumbnail read), then again with the looks kept; the
//    recompute with the looks of every row kept. Load, groupings, scores and store,
//    beside the sqlite3 shell reading the same rows; peak memory.
// 5. Taking looks: 4,000 looks of the scene thumbnails (copies of them, so that every
//    look reads a file of its own) on one thread and on every core, through libjpeg as
//    the analysis takes them and through libvips' general decoder as it took them
//    before, beside vipsthumbnail making 256-pixel thumbnails of the same files
//    (`xargs -P` on every core, 100 files a run).
//
// Usage: analysis_bench [ROWS]   (the catalogue's rows; 500000 by default)

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/recording_event_sink.h"
#include "base/time_text.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/grouping.h"
#include "core/analysis/hamming_components.h"
#include "core/analysis/highlight_scores.h"
#include "core/analysis/media_row.h"
#include "core/db/open_database.h"
#include "core/db/look_signatures.h"
#include "core/media/derivative_cache.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"
#include "core/media/picture_decoder.h"
#include "base/cores.h"
#include "looks_in_memory.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {
namespace {

// One shot of the synthetic library.
struct Shot {
  std::int64_t time = 0;
  std::uint64_t phash = 0;
  std::uint64_t content = 0;  // stands for the file's content hash
  std::uint32_t scene = 0;    // the picture it shows: the shots of a scene look alike
};

constexpr std::uint32_t kScenePictures = 200;

// Scenes of 1 to 12 alike shots (hashes within 6 bits of the scene's), a third of them
// bursts one second apart, the rest minutes apart; scenes hours to days apart; one shot
// in twenty stored twice. In time order.
std::vector<Shot> synthetic_shots(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Shot> shots;
  std::int64_t time = 1104537600;  // 2005-01-01
  std::uint64_t content = 0;
  for (std::uint32_t scene = 0; shots.size() < count; ++scene) {
    const std::uint64_t centre = random();
    const bool burst = random() % 3 == 0;
    time += 3600 + static_cast<std::int64_t>(random() % (3 * 86'400));
    for (std::uint64_t k = 1 + random() % 12; k > 0 && shots.size() < count; --k) {
      std::uint64_t hash = centre;
      for (std::uint64_t flips = random() % 7; flips > 0; --flips) hash ^= 1ull << (random() % 64);
      time += burst ? 1 : 30 + static_cast<std::int64_t>(random() % 600);
      shots.push_back({time, hash, ++content, scene % kScenePictures});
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

// A picture of its own for each scene: soft colour waves, like a photo's broad shapes.
media::Picture scene_picture(std::uint32_t scene) {
  constexpr std::uint32_t kWidth = 480;
  constexpr std::uint32_t kHeight = 320;
  std::mt19937_64 random(1000 + scene);
  std::array<double, 12> wave{};
  for (double& value : wave) value = static_cast<double>(random() % 1000) / 1000.0;
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t{kWidth} * kHeight * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      for (int band = 0; band < 3; ++band) {
        const double* w = &wave[static_cast<std::size_t>(band) * 4];
        const double value = 128 + 60 * std::sin(x * (0.005 + 0.03 * w[0]) + 6 * w[1]) +
                             60 * std::cos(y * (0.005 + 0.03 * w[2]) + 6 * w[3]);
        samples.push_back(static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)));
      }
    }
  }
  return *media::Picture::from_samples(kWidth, kHeight, 3, std::move(samples));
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

  std::vector<media::LookSignature> looks;
  for (std::uint32_t scene = 0; scene < kScenePictures; ++scene) {
    looks.push_back(media::look_signature(scene_picture(scene)));
  }
  std::vector<analysis::MediaRow> rows;
  for (const Shot& shot : shots) {
    analysis::MediaRow& row = rows.emplace_back();
    row.id = static_cast<std::int64_t>(rows.size());
    row.near_hash = shot.phash;
  }
  for (unsigned threads : {cores, 1u}) {
    std::vector<media::PreparedLook> prepared;
    for (const media::LookSignature& look : looks) prepared.push_back(media::prepare_look(look));
    std::vector<std::uint32_t> scene_of;
    for (const Shot& shot : shots) scene_of.push_back(shot.scene);
    LooksInMemory scene_looks(std::move(prepared), std::move(scene_of));
    timer = Timer();
    const auto groups = analysis::near_duplicate_groups(rows, 10, scene_looks,
                                                        {analysis::PairSearch::kAuto, threads});
    fmt::print("  whole grouping with the second look, threshold 10, {:2} thread(s)  {:9.1f} ms  "
               "{:6} groups\n",
               threads, timer.ms(), groups->size());
  }
}

// The scene pictures' thumbnails, as indexing writes them.
std::vector<std::string> write_scene_thumbnails(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (std::uint32_t scene = 0; scene < kScenePictures; ++scene) {
    const std::filesystem::path path = folder / fmt::format("scene_{:03}_512_o3.jpg", scene);
    if (!media::save_derivative(scene_picture(scene), path, folder, media::kThumbnailSize)) {
      std::exit(1);
    }
    paths.push_back(path.string());
  }
  return paths;
}

void fill_catalogue(db::CatalogDb& db, std::size_t rows,
                    const std::vector<std::string>& thumbnails) {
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
        "place_city, place_country, modified_at, thumbnail_path, camera_model) VALUES (?1, ?2, ?3, "
        "?4, 'photo', 4032, 3024, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?5, ?14, 'Pixel 7')",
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
        placed ? std::optional<std::string>("Finland") : std::nullopt, thumbnails[shot.scene]);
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
    fill_catalogue(*opened, rows, write_scene_thumbnails(dir / "thumbs"));
    fmt::print("\nCatalogue of {} photos built in {:.1f} s\n", rows, timer.ms() / 1000);
  }
  // Reopen, so the planner's statistics are taken as at a normal start.
  db::SharedDb shared = db::make_shared_db(*db::open_database(dir / "sorvi.db"));

  auto kept_looks = [](db::CatalogDb& db) {
    auto connection = db.lock();
    Result<db::Statement> count = connection->query("SELECT COUNT(*) FROM look_signatures");
    return count && *count->step() ? *count->column_int(0) : -1;
  };
  RecordingEventSink events;
  for (const char* run : {"no look kept yet", "looks kept"}) {
    reset_peak_memory();
    Timer timer;
    const std::size_t groups = analysis::analyze_duplicates(events, shared, 10)->size();
    fmt::print("  duplicate analysis job (50,000 newest, threshold 10), {:16}  {:8.1f} ms  {} "
               "groups  peak {:.0f} MB  ({} looks kept)\n",
               run, timer.ms(), groups, peak_memory_mb(), kept_looks(**shared->lock()));
  }

  auto catalog = shared->lock();
  db::CatalogDb& db = **catalog;
  {
    // The recompute reads every row's look, as the second run of the job read the newest
    // rows' looks: keep the other rows' looks too, taken once per thumbnail file.
    Timer timer;
    const std::vector<analysis::MediaRow> all =
        *analysis::load_media_rows(db, analysis::kHighlightRows);
    std::vector<std::int64_t> ids;
    for (const analysis::MediaRow& row : all) ids.push_back(row.id);
    const std::vector<db::LookSource> sources = *db::load_look_sources(db, ids);
    std::unordered_map<std::string, std::string> look_of_thumbnail;
    std::vector<db::StoredLook> kept;
    for (const db::LookSource& source : sources) {
      if (source.look || !source.thumbnail_path) continue;
      auto [slot, added] = look_of_thumbnail.try_emplace(*source.thumbnail_path);
      if (added) slot->second = media::encode_look(*media::look_of_thumbnail(slot->first));
      kept.push_back({source.media_item_id, source.source, slot->second});
    }
    if (!db::store_looks(db, kept)) std::exit(1);
    fmt::print("  (the looks of the other {} rows kept in {:.1f} s, {} looks kept)\n", kept.size(),
               timer.ms() / 1000, kept_looks(db));
  }
  reset_peak_memory();
  const double before_mb = peak_memory_mb();
  Timer timer;
  const Result<std::uint64_t> scored = analysis::recompute_highlight_scores(db);
  fmt::print("  highlight recompute, whole call           {:8.1f} ms  {} rows  peak {:.0f} MB "
             "({:+.0f} MB; target 30 s)\n",
             timer.ms(), scored.value_or(0), peak_memory_mb(), peak_memory_mb() - before_mb);

  // The same work step by step.
  timer = Timer();
  const std::vector<analysis::MediaRow> loaded =
      *analysis::load_media_rows(db, analysis::kHighlightRows);
  const double load_ms = timer.ms();
  analysis::CatalogLooks looks(db, loaded);
  timer = Timer();
  const std::size_t exact = analysis::exact_duplicate_groups(loaded).size();
  const double exact_ms = timer.ms();
  timer = Timer();
  const std::size_t near = analysis::near_duplicate_groups(loaded, 10, looks)->size();
  const double near_ms = timer.ms();
  timer = Timer();
  const std::size_t bursts = analysis::burst_groups(loaded, 2, 14, looks)->size();
  const double bursts_ms = timer.ms();
  timer = Timer();
  const std::vector<db::HighlightUpdate> updates = *analysis::highlight_updates(loaded, looks);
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

// Runs `take` over every file on `threads` threads, a file per step from a shared
// counter; ms per look.
template <typename Take>
double ms_per_look(const std::vector<std::string>& files, unsigned threads, Take take) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < files.size(); k = next++) {
      if (!take(files[k])) std::exit(1);
    }
  };
  Timer timer;
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  return timer.ms() / static_cast<double>(files.size());
}

void look_figures() {
  char pattern[] = "/tmp/sorvi-analysis-looks-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::exit(1);
  const std::filesystem::path dir = pattern;
  const std::vector<std::string> scenes = write_scene_thumbnails(dir / "scenes");
  constexpr std::size_t kLooks = 4000;
  std::vector<std::string> files;
  for (std::size_t k = 0; k < kLooks; ++k) {
    const std::filesystem::path copy = dir / "thumbs" / fmt::format("t{:05}_512_o3.jpg", k);
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(scenes[k % scenes.size()], copy);
    files.push_back(copy.string());
  }
  const unsigned cores = usable_cores();
  const auto by_libjpeg = [](const std::string& file) {
    return media::look_of_thumbnail(file).has_value();
  };
  const auto by_libvips = [](const std::string& file) {
    const Result<media::Picture> picture =
        media::decode_image_as_stored(file, media::kLookThumbnailCover);
    return picture && !media::look_signature(*picture).views.empty();
  };
  fmt::print("\nLooks of {} thumbnails ({} cores)\n", kLooks, cores);
  (void)ms_per_look(std::vector(files.begin(), files.begin() + 200), 1, by_libvips);  // warm
  for (unsigned threads : {1u, cores}) {
    fmt::print("  libjpeg (as taken now), {} thread(s)        {:6.3f} ms a look\n", threads,
               ms_per_look(files, threads, by_libjpeg));
    fmt::print("  libvips' decoder (as before), {} thread(s)  {:6.3f} ms a look\n", threads,
               ms_per_look(files, threads, by_libvips));
  }
  {
    std::ofstream list(dir / "list.txt");
    for (const std::string& file : files) list << file << '\n';
  }
  std::filesystem::create_directories(dir / "out");
  Timer timer;
  const std::string command = fmt::format(
      "xargs -a {} -P {} -n 100 vipsthumbnail --size 256 -o {}/%s.jpg", (dir / "list.txt").string(),
      cores, (dir / "out").string());
  if (std::system(command.c_str()) != 0) std::exit(1);
  fmt::print("  vipsthumbnail --size 256 (xargs -P {})       {:6.3f} ms a file\n", cores,
             timer.ms() / static_cast<double>(kLooks));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 500'000;
  sorvi::bench::near_duplicate_figures();
  sorvi::bench::look_figures();
  sorvi::bench::catalogue_figures(rows);
}
