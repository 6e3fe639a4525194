// grouping_bench: the near-duplicate grouping and the duplicate analysis on hash
// distributions that are hard for them, beside a plain sort of the same hashes.
//
// 1. Synthetic rows with a second look that answers from memory (a row looks like the
//    rows of its own picture; one row in ten is a copy of the row before it), so that the
//    figures are the grouping's own:
//    - a group of close hashes: 20,000 rows whose hashes lie within 2 bits of one hash
//      (every pair within 4 bits), each a picture of its own but the copies;
//    - all hashes close: 100,000 rows whose hashes walk away from each other 3 bits at
//      a time (one component at threshold 10, each row close to its walk's neighbours).
//    Time and peak memory (VmHWM), beside std::sort of the same hashes.
//    - a group of dark shots: 20,000 and 100,000 rows whose hashes lie within 4 bits of
//      all zero bits (no detail: the strict look decides), each with a real look of its
//      own (a dim smooth field at its own level with a little noise) but the copies.
//    - a group of detailed photos: 5,000, 20,000 and 50,000 rows whose hashes with
//      detail lie within 2 bits of one hash, each with a real look of its own (waves of
//      several sizes and a colour cast) but the copies (one in ten, re-saved darker or
//      brighter, less or more saturated); up to 20,000 also with every pair tested.
// 2. The duplicate analysis job on a copy of the kept catalogue shaped like a real
//    library (shaped_library.h; $SORVI_BENCH_LIBRARIES), threshold 10: the first run,
//    the run after one photo was protected, the answers kept between calls after what an
//    enrichment commits and after a changed hash, the first call after a start (the run
//    kept on disk), the write and read of that file, and four thresholds (4, 8, 10, 12)
//    asked at once from four threads; peak memory of each; beside the sqlite3 shell
//    reading the hashes of the same rows.
//
// Usage: grouping_bench [synthetic|catalogue|all] [ROWS]   (all, 100000 by default)
//        grouping_bench dark ROWS                          (the dark shots alone)
//        grouping_bench detailed ROWS [EVERY_PAIR_UP_TO]   (the detailed photos alone;
//                                                           every pair tested up to
//                                                           that many rows, all by default)

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/recording_event_sink.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/grouping.h"
#include "core/analysis/kept_duplicate_groups.h"
#include "core/analysis/kept_run_file.h"
#include "core/analysis/media_row.h"
#include "core/db/media_edits.h"
#include "core/db/open_database.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"
#include "looks_in_memory.h"
#include "shaped_library.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {
namespace {

// A row looks like the rows of its own picture, and like nothing else.
class PictureLooks final : public analysis::SecondLook {
 public:
  explicit PictureLooks(std::vector<std::uint32_t> picture_of) : picture_of_(std::move(picture_of)) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, analysis::Scrutiny) const override {
    return picture_of_[a] == picture_of_[b];
  }
  bool colourless(std::size_t) const override { return false; }

 private:
  std::vector<std::uint32_t> picture_of_;
};

struct Synthetic {
  std::vector<analysis::MediaRow> rows;
  std::vector<std::uint32_t> picture_of;
};

std::uint64_t flipped(std::uint64_t hash, int bits, std::mt19937_64& random) {
  for (int k = 0; k < bits; ++k) hash ^= std::uint64_t{1} << (random() % 64);
  return hash;
}

// Rows whose hashes `next` makes from the one before; every tenth a copy of the row
// before it. Hashes with detail (about half their bits set), so the usual look decides.
template <class Next>
Synthetic synthetic_rows(std::size_t count, Next&& next) {
  std::mt19937_64 random(7);
  Synthetic made;
  std::uint64_t hash = 0x5a5a'3c3c'0f0f'6969;
  for (std::size_t k = 0; k < count; ++k) {
    analysis::MediaRow& row = made.rows.emplace_back();
    row.id = static_cast<std::int64_t>(k + 1);
    row.is_photo = true;
    row.width = 4032;
    row.height = 3024;
    row.blur_score = static_cast<double>(random() % 1000) / 10.0;
    const bool copy = k > 0 && k % 10 == 0;
    hash = next(hash, random);
    row.near_hash = copy ? made.rows[k - 1].near_hash : std::optional(hash);
    made.picture_of.push_back(copy ? made.picture_of.back() : static_cast<std::uint32_t>(k));
  }
  return made;
}

// Groups the rows at threshold 10 with `looks` as the second look, printed beside a sort
// of the same hashes.
void time_grouping(const char* name, const Synthetic& made, analysis::SecondLook& looks) {
  reset_peak_memory();
  Timer timer;
  const Result<std::vector<analysis::RowGroup>> groups =
      analysis::near_duplicate_groups(made.rows, 10, looks);
  const double ms = timer.ms();
  std::vector<std::uint64_t> hashes;
  for (const analysis::MediaRow& row : made.rows) hashes.push_back(*row.near_hash);
  Timer sort_timer;
  std::sort(hashes.begin(), hashes.end());
  const double sort_ms = sort_timer.ms();
  fmt::print("  {:<34} {:>7} rows  {:9.1f} ms  {:6} groups  peak {:5.0f} MB   std::sort {:6.2f} ms\n",
             name, made.rows.size(), ms, groups ? groups->size() : 0, peak_memory_mb(), sort_ms);
}

void time_grouping(const char* name, const Synthetic& made) {
  PictureLooks looks(made.picture_of);
  time_grouping(name, made, looks);
}

// A dim field at a level and with waves of its own, with a little noise: what a look
// of a shot in the dark holds.
media::LookSignature dark_look(std::mt19937_64& random) {
  media::LookSignature look;
  media::LookView& view = look.views.emplace_back();
  const double level = 5 + static_cast<double>(random() % 5000) / 100.0;
  const double tilt = static_cast<double>(random() % 200) / 100.0;
  const double phase = static_cast<double>(random() % 628) / 100.0;
  const double frequency = 0.1 + static_cast<double>(random() % 30) / 100.0;
  const double across = static_cast<double>(random() % 100) / 100.0;
  std::normal_distribution<double> noise(0, 1.5);
  constexpr std::uint32_t side = media::kLookDetailSide;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double value = level + tilt * 15.0 * x / side + 12.0 * std::sin((y + across * x) * frequency + phase) + noise(random);
      view.grey[std::size_t{y} * side + x] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
  }
  return look;
}

void time_dark_shots(std::size_t count) {
  Synthetic made = synthetic_rows(count, [](std::uint64_t, auto& random) {
    return flipped(0, static_cast<int>(random() % 5), random);
  });
  std::mt19937_64 random(9);
  std::vector<media::PreparedLook> looks;
  std::uint32_t pictures = 0;
  for (std::uint32_t picture : made.picture_of) pictures = std::max(pictures, picture + 1);
  for (std::uint32_t k = 0; k < pictures; ++k) looks.push_back(media::prepare_look(dark_look(random)));
  LooksInMemory second_look(std::move(looks), made.picture_of);
  reset_peak_memory();
  Timer timer;
  const Result<std::vector<analysis::RowGroup>> groups =
      analysis::near_duplicate_groups(made.rows, 10, second_look);
  fmt::print("  {:<34} {:>7} rows  {:9.1f} ms  {:6} groups  peak {:5.0f} MB\n",
             "a group of dark shots (real looks)", made.rows.size(), timer.ms(),
             groups ? groups->size() : 0, peak_memory_mb());
}

// A detailed photo's look: waves of several sizes in grey and a colour cast that
// varies across the picture, each picture its own.
struct DetailedPicture {
  struct Wave {
    double amplitude, fx, fy, phase;
  };
  std::vector<Wave> waves;
  double level, blue, red, blue_tilt, red_tilt;
};

DetailedPicture detailed_picture(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  DetailedPicture picture;
  for (int k = 0; k < 12; ++k) {
    const double size = 0.05 + 0.5 * unit(random);
    picture.waves.push_back({28.0 * (0.2 + unit(random)) * (0.6 - size + 0.05),
                             size * (unit(random) - 0.5) * 2, size * (unit(random) - 0.5) * 2,
                             6.28 * unit(random)});
  }
  picture.level = 60 + 120 * unit(random);
  picture.blue = 30 * (unit(random) - 0.5);
  picture.red = 30 * (unit(random) - 0.5);
  picture.blue_tilt = 3 * (unit(random) - 0.5);
  picture.red_tilt = 3 * (unit(random) - 0.5);
  return picture;
}

// The look of the picture as a copy shows it: levels through `gain` and `lift`, its
// colours times `saturation`, and a little noise of its own.
media::LookSignature detailed_look(const DetailedPicture& picture, double gain, double lift,
                                   double saturation, std::mt19937_64& random) {
  std::normal_distribution<double> noise(0, 1.0);
  media::LookSignature look;
  media::LookView& view = look.views.emplace_back();
  constexpr std::uint32_t side = media::kLookDetailSide;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      double value = picture.level;
      for (const DetailedPicture::Wave& wave : picture.waves) {
        value += wave.amplitude * std::sin(wave.fx * x + wave.fy * y + wave.phase);
      }
      value = gain * value + lift + noise(random);
      view.grey[std::size_t{y} * side + x] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
  }
  constexpr std::uint32_t colours = media::kLookColourSide;
  for (std::uint32_t y = 0; y < colours; ++y) {
    for (std::uint32_t x = 0; x < colours; ++x) {
      const double blue = saturation * (picture.blue + picture.blue_tilt * x) + noise(random);
      const double red = saturation * (picture.red + picture.red_tilt * y) + noise(random);
      view.blue_difference[std::size_t{y} * colours + x] =
          static_cast<std::int8_t>(std::clamp(std::lround(blue), -127L, 127L));
      view.red_difference[std::size_t{y} * colours + x] =
          static_cast<std::int8_t>(std::clamp(std::lround(red), -127L, 127L));
    }
  }
  return look;
}

// A second look from memory that does not give its looks: the grouping then tests every
// pair of a component.
class EveryPair final : public analysis::SecondLook {
 public:
  explicit EveryPair(const analysis::SecondLook& looks) : looks_(looks) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, analysis::Scrutiny scrutiny) const override {
    return looks_.alike(a, b, scrutiny);
  }
  bool colourless(std::size_t row) const override { return looks_.colourless(row); }

 private:
  const analysis::SecondLook& looks_;
};

// Detailed photos, each a picture of its own, whose hashes (with detail) all lie within
// 4 bits of one hash, so that they are one component at threshold 10; one in ten is a
// copy of an earlier photo (a darker or brighter, less or more saturated re-save).
// Grouped with the looks given to the grouping (so that it may search them) and, up to
// `every_pair_up_to` rows, with every pair of the component tested; beside std::sort of
// the same hashes.
void time_detailed(std::size_t count, std::size_t every_pair_up_to) {
  std::mt19937_64 random(13);
  Synthetic made = synthetic_rows(count, [](std::uint64_t, auto& random) {
    return flipped(0x5a5a'5a5a'5a5a'5a5a, static_cast<int>(random() % 3), random);
  });
  std::vector<DetailedPicture> pictures;
  std::vector<media::PreparedLook> looks;
  std::vector<std::uint32_t> look_of;
  std::uniform_real_distribution<double> unit(0, 1);
  for (std::size_t k = 0; k < count; ++k) {
    const bool copy = k > 0 && k % 10 == 0;
    if (!copy) pictures.push_back(detailed_picture(random));
    const DetailedPicture& picture = copy ? pictures[random() % pictures.size()] : pictures.back();
    looks.push_back(media::prepare_look(
        copy ? detailed_look(picture, 0.9 + 0.2 * unit(random), 10 * (unit(random) - 0.5),
                             0.8 + 0.4 * unit(random), random)
             : detailed_look(picture, 1, 0, 1, random)));
    look_of.push_back(static_cast<std::uint32_t>(k));
  }
  LooksInMemory second_look(std::move(looks), look_of);
  time_grouping("detailed photos, looks given", made, second_look);
  if (count <= every_pair_up_to) {
    EveryPair every_pair(second_look);
    time_grouping("detailed photos, every pair", made, every_pair);
  }
}

void synthetic_figures() {
  fmt::print("Near-duplicate grouping, threshold 10, second look from memory\n");
  const std::uint64_t centre = 0x5a5a'3c3c'0f0f'6969;
  time_grouping("a group of close hashes", synthetic_rows(20'000, [&](std::uint64_t, auto& random) {
                  return flipped(centre, 2, random);
                }));
  // Before the dark shots: the memory a run of 100,000 looks leaves with the process
  // would stand for the peak of the smaller runs after it.
  for (std::size_t count : {5'000, 20'000, 50'000}) time_detailed(count, 20'000);
  time_dark_shots(20'000);
  time_dark_shots(100'000);
  time_grouping("all hashes close (a walk)",
                synthetic_rows(100'000, [](std::uint64_t hash, auto& random) {
                  return flipped(hash, 3, random);
                }));
}

// When each phase of a run began, from its progress events: where a run's time goes.
class PhaseTimes final : public EventSink {
 public:
  Status emit(std::string_view, std::string payload) override {
    const std::size_t from = payload.find(R"("phase":")");
    if (from == std::string::npos) return {};
    const std::size_t begin = from + 9;
    std::string phase = payload.substr(begin, payload.find('"', begin) - begin);
    std::lock_guard lock(mutex_);
    if (phases_.empty() || phases_.back().first != phase) {
      phases_.emplace_back(std::move(phase), timer_.ms());
    }
    return {};
  }

  // "loading 0, exact 812, ..." : the milliseconds at which each phase began.
  std::string line() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [phase, ms] : phases_) {
      out += fmt::format("{}{} {:.0f}", out.empty() ? "" : ", ", phase, ms);
    }
    return out;
  }

 private:
  Timer timer_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, double>> phases_;  // guarded by mutex_
};

struct AnalysisRun {
  double ms = 0;
  std::size_t groups = 0;
  std::string phases;  // PhaseTimes::line
};

AnalysisRun run_analysis(const db::SharedDb& shared, std::uint32_t threshold) {
  PhaseTimes events;
  Timer timer;
  const Result<std::vector<DuplicateGroup>> groups =
      analysis::analyze_duplicates(events, shared, threshold);
  if (!groups) {
    fmt::print(stderr, "analysis failed: {}\n", groups.error().full_text());
    std::exit(1);
  }
  return {timer.ms(), groups->size(), events.line()};
}

void run_sql(const db::SharedDb& shared, const std::string& sql) {
  auto guard = shared->lock();
  if (!(*guard)->lock()->exec(sql)) std::exit(1);
}

// What keeping a run between starts costs (kept_run_file.h): its write, as the writer
// thread does it after the answer, its file's size, and its read at the next start.
void kept_file_figures(const analysis::DuplicateRun& run, const std::filesystem::path& runs) {
  const std::filesystem::path file = runs / "measured.run";
  const analysis::KeptRunLabel label{"grouping_bench", "measured", 10};
  reset_peak_memory();
  Timer timer;
  if (!analysis::write_kept_run(file, label, run)) std::exit(1);
  const double written_ms = timer.ms();
  const double written_peak = peak_memory_mb();
  std::size_t rows = 0;
  for (const analysis::RunComponent& component : run.components) rows += component.rows.size();
  fmt::print("  kept run written to its file            {:9.1f} ms  {:.1f} MB for {} components, "
             "{} rows  peak {:5.0f} MB\n",
             written_ms, static_cast<double>(std::filesystem::file_size(file)) / 1e6,
             run.components.size(), rows, written_peak);
  reset_peak_memory();
  timer = Timer();
  const std::optional<analysis::DuplicateRun> read = analysis::read_kept_run(file, label);
  if (!read) std::exit(1);
  fmt::print("  kept run read from its file             {:9.1f} ms  peak {:5.0f} MB\n", timer.ms(),
             peak_memory_mb());
  std::filesystem::remove(file);
}

// The answers kept between calls (kept_duplicate_groups.h): after changes an enrichment
// commits, a card's photos taken in by the watcher, and one changed hash, each of which
// regroups only the components it touched; asked again with nothing changed, none. Of
// each call, how many components it grouped and how many it took as they were.
void kept_figures(const db::SharedDb& shared, const std::filesystem::path& runs) {
  const analysis::KeptRunsOnDisk on_disk{runs, "grouping_bench"};
  auto kept = std::make_unique<analysis::KeptDuplicateGroups>(on_disk);
  // The program stopped once its runs were written, and started again.
  const auto restart = [&] {
    kept->wait_for_writes();
    kept = std::make_unique<analysis::KeptDuplicateGroups>(on_disk);
  };
  const auto timed = [&](std::string_view what) {
    RecordingEventSink events;
    reset_peak_memory();
    Timer timer;
    const Result<std::vector<DuplicateGroup>> groups = kept->groups(events, shared, 10);
    if (!groups) std::exit(1);
    const std::shared_ptr<const analysis::DuplicateRun> run = kept->kept_run(10);
    fmt::print("  kept: {:<34} {:9.1f} ms  {:6} groups  peak {:5.0f} MB  components {} grouped, "
               "{} taken\n",
               what, timer.ms(), groups->size(), peak_memory_mb(), run->components_grouped,
               run->components_taken);
  };
  timed("first call");
  timed("asked again, nothing changed");
  kept_file_figures(*kept->kept_run(10), runs);
  restart();
  timed("first call after a start");
  run_sql(shared, "UPDATE media_items SET is_protected = 1 WHERE id IN "
                  "(SELECT id FROM media_items ORDER BY captured_at DESC LIMIT 1)");
  timed("after one photo protected");
  const std::shared_ptr<const analysis::DuplicateRun> first = kept->kept_run(10);
  if (!first->groups.empty()) {
    run_sql(shared, fmt::format("UPDATE media_items SET face_count = COALESCE(face_count, 0) + 1 "
                                "WHERE id = {}",
                                first->groups.front().member_ids.front()));
  }
  timed("after faces of a grouped photo");
  // What a commit of the enrichment writes: faces, labels and places of a few photos.
  run_sql(shared, "UPDATE media_items SET face_count = COALESCE(face_count, 0) + 1, "
                  "scene_tags = '[]', place_city = 'Oulu' WHERE id IN "
                  "(SELECT id FROM media_items ORDER BY captured_at DESC LIMIT 64 OFFSET 500)");
  timed("after faces, labels, places of 64");
  // A card's photos, newer than all: new contents, each the picture of an older photo
  // (a near duplicate of it), half a minute apart. Their thumbnails resolve beside this
  // copy of the catalogue, where there are none: they stand for photos whose thumbnails
  // cannot be read, told by their files at the next call, not grouped again.
  run_sql(shared,
          "INSERT INTO media_items (file_path, file_name, file_size, file_hash, media_type, width, "
          "height, captured_at, camera_make, camera_model, thumbnail_path, phash, blur_score, "
          "face_count, modified_at) "
          "SELECT file_path || '.card.jpg', file_name, file_size, file_hash || '-card', media_type, "
          "width, height, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2099-06-01 10:00:00', "
          "'+' || (30 * row_number() OVER (ORDER BY id)) || ' seconds'), camera_make, "
          "camera_model, thumbnail_path, phash, blur_score, face_count, modified_at "
          "FROM (SELECT * FROM media_items WHERE media_type = 'photo' "
          "ORDER BY captured_at DESC LIMIT 50 OFFSET 2000)");
  timed("after 50 new photos");
  timed("asked again, nothing changed");
  run_sql(shared, "UPDATE media_items SET phash = '0000000000000000' WHERE id IN "
                  "(SELECT id FROM media_items ORDER BY captured_at DESC LIMIT 1 OFFSET 7)");
  timed("after one hash changed");
  restart();
  run_sql(shared, "UPDATE media_items SET phash = 'ffffffffffffffff' WHERE id IN "
                  "(SELECT id FROM media_items ORDER BY captured_at DESC LIMIT 1 OFFSET 9)");
  timed("first call after a start, a hash changed meanwhile");
}

void catalogue_figures(int size) {
  const Result<ShapedLibrary> library = kept_library(size);
  if (!library) {
    fmt::print(stderr, "{}\n", library.error().full_text());
    std::exit(1);
  }
  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     fmt::format("sorvi-grouping-bench-{}", ::getpid());
  std::filesystem::create_directories(work);
  const std::filesystem::path file = work / "sorvi.db";
  std::filesystem::copy_file(library->pristine, file);
  fmt::print("\nDuplicate analysis on the shaped catalogue of {} items (newest {})\n", size,
             analysis::kDuplicateAnalysisRows);
  {
    Result<db::CatalogDb> opened = db::open_database(file);
    if (!opened) {
      fmt::print(stderr, "{}\n", opened.error().full_text());
      std::exit(1);
    }
    db::SharedDb shared = db::make_shared_db(std::move(*opened));
    // The kept looks were taken of the run folder's thumbnails, whose paths resolve
    // beside the catalogue: beside this copy they name another folder, and every look
    // would count as stale and be taken again (from thumbnails that are not there).
    run_sql(shared,
            "UPDATE look_signatures SET source = (SELECT COALESCE(m.phash, '') || char(31) || "
            "COALESCE(m.modified_at, '') || char(31) || COALESCE(data_file(m.thumbnail_path), '') "
            "FROM media_items m WHERE m.id = look_signatures.media_item_id)");

    reset_peak_memory();
    AnalysisRun run = run_analysis(shared, 10);
    fmt::print("  first run, threshold 10             {:9.1f} ms  {:6} groups  peak {:5.0f} MB\n"
               "    its phases began at (ms): {}\n",
               run.ms, run.groups, peak_memory_mb(), run.phases);
    {
      auto guard = shared->lock();
      std::int64_t id = 1;
      {
        auto connection = (*guard)->lock();
        Result<db::Statement> newest =
            connection->query("SELECT id FROM media_items ORDER BY captured_at DESC LIMIT 1");
        if (newest && *newest->step()) id = *newest->column_int(0);
      }
      if (!db::update_protected(**guard, id, true)) std::exit(1);
    }
    reset_peak_memory();
    run = run_analysis(shared, 10);
    fmt::print("  after one photo protected           {:9.1f} ms  {:6} groups  peak {:5.0f} MB\n",
               run.ms, run.groups, peak_memory_mb());

    kept_figures(shared, work / "duplicate-runs");

    reset_peak_memory();
    std::vector<AnalysisRun> runs(4);
    const std::vector<std::uint32_t> thresholds = {4, 8, 10, 12};
    Timer together;
    {
      std::vector<std::jthread> askers;
      for (std::size_t k = 0; k < thresholds.size(); ++k) {
        askers.emplace_back([&, k] { runs[k] = run_analysis(shared, thresholds[k]); });
      }
    }
    fmt::print("  thresholds 4, 8, 10, 12 at once     {:9.1f} ms  (each {:.0f}, {:.0f}, {:.0f}, "
               "{:.0f} ms)  peak {:5.0f} MB  (one run's budget {:.0f} MB, held at most {:.0f}; "
               "prepared looks at most {:.0f} MB of {:.0f})\n",
               together.ms(), runs[0].ms, runs[1].ms, runs[2].ms, runs[3].ms, peak_memory_mb(),
               static_cast<double>(analysis::duplicate_run_budget().capacity()) / 1e6,
               static_cast<double>(analysis::duplicate_run_budget().peak()) / 1e6,
               static_cast<double>(analysis::prepared_looks_budget().peak()) / 1e6,
               static_cast<double>(analysis::prepared_looks_budget().capacity()) / 1e6);
  }
  db::BuiltQuery hashes;
  hashes.sql = fmt::format(
      "SELECT id, phash FROM media_items ORDER BY captured_at DESC LIMIT {}",
      analysis::kDuplicateAnalysisRows);
  fmt::print("  sqlite3 shell reading the same rows' hashes {:9.1f} ms\n",
             shell_median_ms(file, hashes, 3));
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  const int rows = argc > 2 ? std::atoi(argv[2]) : 100'000;
  if (what == "synthetic" || what == "all") sorvi::bench::synthetic_figures();
  if (what == "dark") sorvi::bench::time_dark_shots(static_cast<std::size_t>(rows));
  if (what == "detailed") {
    const int every_pair_up_to = argc > 3 ? std::atoi(argv[3]) : rows;
    sorvi::bench::time_detailed(static_cast<std::size_t>(rows),
                                static_cast<std::size_t>(every_pair_up_to));
  }
  if (what == "catalogue" || what == "all") sorvi::bench::catalogue_figures(rows);
  return 0;
}
