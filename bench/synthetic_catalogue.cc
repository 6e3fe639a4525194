/*
 * Gives benchmarks a repeatable catalogue to query and the means to measure it. build_catalogue
 * draws each row from one fixed-seed generator and writes the rows through the media store.
 * shell_median_ms then hands a built query to the sqlite3 program as a script and reads its
 * timings back through a pipe. The cold variant runs that once per sample, after asking the kernel
 * to drop the file's cached pages. Failed measurements come back as negative numbers, while a
 * failed row insert ends the program.
 */
#include "synthetic_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <string>

#include <fmt/format.h>

#include "base/time_text.h"
#include "core/db/media_store.h"

namespace sorvi::bench {

namespace {

constexpr std::array kLabels = {"beach",    "mountain", "city",   "food",    "pet",   "portrait",
                                "document", "sunset",   "forest", "snow",    "party", "car",
                                "flower",   "night",    "sport",  "concert", "baby",  "boat"};
constexpr std::array kCameras = {"iPhone 13", "iPhone 15 Pro", "Pixel 7", "Galaxy S23", "EOS R5",
                                 "X100V",     "D750",          "A7 III",  "GR III",     "OM-1"};
struct Place {
  const char* country;
  const char* city;
  double lat, lon;
};
// Order matters here and in the two lists above: pick favours early entries, so with ten places
// the first gets about 32% of draws and the last about 5%.
constexpr std::array kPlaces = {
    Place{"France", "Paris", 48.85, 2.35},     Place{"France", "Nice", 43.7, 7.26},
    Place{"Finland", "Helsinki", 60.17, 24.94}, Place{"Finland", "Oulu", 65.01, 25.47},
    Place{"Italy", "Rome", 41.9, 12.5},        Place{"Spain", "Seville", 37.39, -5.98},
    Place{"Japan", "Kyoto", 35.01, 135.77},    Place{"Peru", "Cusco", -13.53, -71.97},
    Place{"Norway", "Tromsø", 69.65, 18.96},   Place{"Iceland", "Vík", 63.42, -19.0},
};

}  // namespace

double peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel reports kB after some padding; stod skips the blanks and stops at the unit, and
    // the division gives MB.
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// Writing 5 resets the peak to the current resident size. The temporary stream closes at the end
// of the statement, which flushes the write.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value. An even count yields the upper of the two middle values: 1, 2, 3, 4
  // gives 3.
  return values[values.size() / 2];
}

void build_catalogue(db::CatalogDb& db, int rows) {
  // Every draw below advances this one generator, so adding, removing or reordering a draw changes
  // all later rows.
  std::mt19937_64 random(20240501);
  const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  const auto pick = [&](std::size_t n) {
    // Skewed toward the first entries, as real libraries are.
    const double u = std::uniform_real_distribution<>(0, 1)(random);
    // Squaring pushes draws towards zero: with n = 10, u = 0.5 gives index 2, so half the draws
    // land in the first quarter. n must be above zero.
    return static_cast<std::size_t>(u * u * static_cast<double>(n));
  };
  const std::int64_t first = 1104537600;  // 2005-01-01
  const std::int64_t span = 20LL * 365 * 86400;

  (void)db.lock()->exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    MediaItem item;
    const bool video = chance(0.1);
    item.file_name = fmt::format("IMG_{:06}.{}", i, video ? "mp4" : "jpg");
    // The row number in the name keeps paths distinct. The folder year cycles with the row number
    // and is independent of the capture date.
    item.file_path = fmt::format("/home/me/Pictures/{}/{}", 2005 + i % 20, item.file_name);
    item.media_type = video ? "video" : "photo";
    item.file_size = std::uniform_int_distribution<std::int64_t>(200000, video ? 400000000 : 12000000)(random);
    std::int64_t when = first + std::uniform_int_distribution<std::int64_t>(0, span)(random);
    // Moves the time to day 190 of its 365-day block counted from 1970, at midnight UTC. Blocks
    // ignore leap days, so the date drifts: 2005-07-01 for early 2005, 2024-06-26 for early 2024.
    if (chance(0.3)) when -= (when % (365 * 86400)) - 190 * 86400;  // a summer
    item.modified_at = rfc3339_utc(when + 3600);
    if (!chance(0.04)) item.captured_at = rfc3339_utc(when);
    item.width = 4032;
    item.height = 3024;
    item.camera_model = kCameras[pick(kCameras.size())];
    item.blur_score = std::uniform_real_distribution<>(0, 100)(random);
    item.face_count = static_cast<std::int32_t>(pick(4));
    if (chance(0.35)) {
      const Place& place = kPlaces[pick(kPlaces.size())];
      item.place_country = place.country;
      item.place_city = place.city;
      item.gps_lat = place.lat;
      item.gps_lon = place.lon;
    }
    if (chance(0.85)) {
      std::string tags = "[";
      // Five independent draws, so a label can appear twice in one item.
      for (int n = 0; n < 5; ++n) {
        tags += fmt::format("{}{{\"label\":\"{}\",\"score\":{:.3f}}}", n ? "," : "",
                            kLabels[pick(kLabels.size())],
                            std::uniform_real_distribution<>(0.01, 0.6)(random));
      }
      item.scene_tags = tags + "]";
    }
    const Result<std::int64_t> id = db::upsert_media_item(db, item);
    if (!id) {
      fmt::print(stderr, "insert failed: {}\n", id.error().full_text());
      std::exit(1);
    }
    if (chance(0.1)) {
      (void)db.lock()->execute(
          "INSERT INTO tags (media_id, tag_key, tag_value, source) VALUES (?1, 'sorvi_user', ?2, "
          "'user')",
          *id, fmt::format("tag{}", pick(50)));
    }
  }
  (void)db.lock()->exec("COMMIT");
}

double shell_median_ms(const std::filesystem::path& file, const db::BuiltQuery& query, int runs,
                       std::string_view mode) {
  const std::filesystem::path script = file.parent_path() / "query.sql";
  std::string text = fmt::format(".timer on\n.mode {}\n.output /dev/null\n", mode);
  for (std::size_t i = 0; i < query.values.size(); ++i) {
    const db::SqlValue& value = query.values[i];
    std::string literal;
    if (const auto* s = std::get_if<std::string>(&value)) {
      // The shell strips one level of quotes and evaluates what is left as SQL.
      literal = "\"'" + *s + "'\"";
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
      literal = std::to_string(*n);
    } else {
      // Anything that is neither text nor a 64-bit integer must hold a double, or std::get throws.
      literal = fmt::format("{}", std::get<double>(value));
    }
    text += fmt::format(".parameter set ?{} {}\n", i + 1, literal);
  }
  // The runs share one shell process, so later ones can find pages the first one loaded.
  for (int i = 0; i < runs; ++i) text += query.sql + ";\n";
  std::FILE* out = std::fopen(script.c_str(), "w");
  std::fputs(text.c_str(), out);
  std::fclose(out);

  std::FILE* shell =
      ::popen(fmt::format("sqlite3 '{}' < '{}' 2>&1", file.string(), script.string()).c_str(), "r");
  if (!shell) return -1;
  std::vector<double> times;
  char line[512];
  while (std::fgets(line, sizeof line, shell)) {
    double seconds = 0;
    // Other output, such as error text merged in by 2>&1, fails the match and is skipped; 0.012
    // seconds becomes 12 ms.
    if (std::sscanf(line, "Run Time: real %lf", &seconds) == 1) times.push_back(seconds * 1000);
  }
  ::pclose(shell);
  // popen succeeds even when sqlite3 is not installed, since it starts a shell; the absence of
  // timing lines is what reveals that.
  return times.empty() ? -1 : median(times);
}

void forget_cached_pages(const std::filesystem::path& file) {
  for (const std::filesystem::path& path : {file, std::filesystem::path(file.string() + "-wal")}) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing write-ahead log is normal and is passed over.
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

double shell_cold_median_ms(const std::filesystem::path& file, const db::BuiltQuery& query,
                            int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    forget_cached_pages(file);
    // One run per shell, because a second run in the same process would no longer be cold.
    const double ms = shell_median_ms(file, query, 1);
    if (ms < 0) return ms;
    times.push_back(ms);
  }
  return median(times);
}

}  // namespace sorvi::bench
