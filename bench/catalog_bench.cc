// Times the library's heaviest catalogue reads on a synthetic catalogue of 100,000
// media rows, beside the sqlite3 shell running the same statements with the same values
// on the same file. Prints median milliseconds; asserts nothing.
//
//   catalog_bench [rows] [runs]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/time_text.h"
#include "core/db/calendar_queries.h"
#include "core/db/catalog_db.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"
#include "core/db/query_text.h"

namespace {

using namespace sorvi;
using namespace sorvi::db;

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
constexpr std::array kPlaces = {
    Place{"France", "Paris", 48.85, 2.35},     Place{"France", "Nice", 43.7, 7.26},
    Place{"Finland", "Helsinki", 60.17, 24.94}, Place{"Finland", "Oulu", 65.01, 25.47},
    Place{"Italy", "Rome", 41.9, 12.5},        Place{"Spain", "Seville", 37.39, -5.98},
    Place{"Japan", "Kyoto", 35.01, 135.77},    Place{"Peru", "Cusco", -13.53, -71.97},
    Place{"Norway", "Tromsø", 69.65, 18.96},   Place{"Iceland", "Vík", 63.42, -19.0},
};

struct Timer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A library shaped like a real one: mostly phone photos over twenty years with busy
// summers, some videos, a third of them placed, labels on most, user tags on a few.
void build_catalogue(CatalogDb& db, int rows) {
  std::mt19937_64 random(20240501);
  const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  const auto pick = [&](std::size_t n) {
    // Skewed toward the first entries, as real libraries are.
    const double u = std::uniform_real_distribution<>(0, 1)(random);
    return static_cast<std::size_t>(u * u * static_cast<double>(n));
  };
  const std::int64_t first = 1104537600;  // 2005-01-01
  const std::int64_t span = 20LL * 365 * 86400;

  (void)db.lock()->exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    MediaItem item;
    const bool video = chance(0.1);
    item.file_name = fmt::format("IMG_{:06}.{}", i, video ? "mp4" : "jpg");
    item.file_path = fmt::format("/home/me/Pictures/{}/{}", 2005 + i % 20, item.file_name);
    item.media_type = video ? "video" : "photo";
    item.file_size = std::uniform_int_distribution<std::int64_t>(200000, video ? 400000000 : 12000000)(random);
    std::int64_t when = first + std::uniform_int_distribution<std::int64_t>(0, span)(random);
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
      for (int n = 0; n < 5; ++n) {
        tags += fmt::format("{}{{\"label\":\"{}\",\"score\":{:.3f}}}", n ? "," : "",
                            kLabels[pick(kLabels.size())],
                            std::uniform_real_distribution<>(0.01, 0.6)(random));
      }
      item.scene_tags = tags + "]";
    }
    const Result<std::int64_t> id = upsert_media_item(db, item);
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

// The sqlite3 shell's median "Run Time: real" of the statement, or a negative number
// when the shell is not there.
double shell_median_ms(const std::filesystem::path& file, const BuiltQuery& query, int runs) {
  const std::filesystem::path script = file.parent_path() / "query.sql";
  std::string text = ".timer on\n.output /dev/null\n";
  for (std::size_t i = 0; i < query.values.size(); ++i) {
    const SqlValue& value = query.values[i];
    std::string literal;
    if (const auto* s = std::get_if<std::string>(&value)) {
      // The shell strips one level of quotes and evaluates what is left as SQL.
      literal = "\"'" + *s + "'\"";
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
      literal = std::to_string(*n);
    } else {
      literal = fmt::format("{}", std::get<double>(value));
    }
    text += fmt::format(".parameter set ?{} {}\n", i + 1, literal);
  }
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
    if (std::sscanf(line, "Run Time: real %lf", &seconds) == 1) times.push_back(seconds * 1000);
  }
  ::pclose(shell);
  return times.empty() ? -1 : median(times);
}

struct Case {
  std::string name;
  std::function<std::size_t()> run;  // returns the number of rows
  BuiltQuery query;
};


void run_cases(CatalogDb& db, const std::filesystem::path& file, int runs) {
  MediaFilter none;
  MediaFilter year_of_photos;
  year_of_photos.captured_after = "2019-01-01";
  year_of_photos.captured_before = "2019-12-31";
  year_of_photos.media_type = "photo";
  MediaFilter france;
  france.place_country = "france";
  MediaFilter iceland;
  iceland.place_country = "Iceland";
  MediaFilter beach;
  beach.smart_label = "beach";
  MediaFilter boat;
  boat.smart_label = "boat";
  MediaFilter absent;
  absent.smart_label = "volcano";

  const auto page = [&](const char* name, const MediaFilter& filter) {
    return Case{name,
                [&db, &filter] { return list_media_filtered(db, 0, 1200, "", false, filter)->size(); },
                media_filtered_query(0, 1200, "", false, filter)};
  };
  std::vector<Case> cases;
  cases.push_back(page("page of 1200, no filter", none));
  cases.push_back(page("page of 1200, a year of photos", year_of_photos));
  cases.push_back(page("page of 1200, common country", france));
  cases.push_back(page("page of 1200, rare country", iceland));
  cases.push_back(page("page of 1200, common scene label", beach));
  cases.push_back(page("page of 1200, rare scene label", boat));
  cases.push_back(page("page of 1200, absent scene label", absent));
  for (bool fallback : {false, true}) {
    cases.push_back(Case{
        fmt::format("a month of day counts{}", fallback ? ", file-time fallback" : ""),
        [&db, fallback] {
          return calendar_range_counts(db, "2019-07-01", "2019-08-01", {}, fallback)->size();
        },
        calendar_range_query("2019-07-01", "2019-08-01", {}, fallback)});
  }
  cases.push_back(Case{"map (at most 20000 items)", [&db] { return get_media_for_map(db)->size(); },
                       media_for_map_query()});

  fmt::print("{:<42} {:>7} {:>10} {:>17}\n", "query", "rows", "sorvi ms", "sqlite3 shell ms");
  for (const Case& c : cases) {
    std::vector<double> times;
    std::size_t count = 0;
    for (int i = 0; i < runs; ++i) {
      Timer timer;
      count = c.run();
      times.push_back(timer.ms());
    }
    const double shell = shell_median_ms(file, c.query, std::max(3, runs / 3));
    fmt::print("{:<42} {:>7} {:>10.1f} {:>17}\n", c.name, count, median(times),
               shell < 0 ? std::string("n/a") : fmt::format("{:.0f}", shell));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  std::string folder = (std::filesystem::temp_directory_path() / "sorvi-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  const std::filesystem::path file = std::filesystem::path(folder) / "sorvi.db";
  {
    Result<CatalogDb> fresh = open_database(file);
    if (!fresh) {
      fmt::print(stderr, "{}\n", fresh.error().full_text());
      return 1;
    }
    Timer build;
    build_catalogue(*fresh, rows);
    fmt::print("catalogue: {} media rows built in {:.1f} s\n", rows, build.ms() / 1000);
    fmt::print("\nfirst session after the import (no query statistics yet):\n");
    run_cases(*fresh, file, runs);
  }
  Timer reopen;
  Result<CatalogDb> reopened = open_database(file);
  if (!reopened) return 1;
  fmt::print("\nafter reopening, as at the next start (open took {:.0f} ms, statistics included):\n",
             reopen.ms());
  run_cases(*reopened, file, runs);
  fmt::print("\nmedians of {} runs; the sqlite3 shell's timer has millisecond resolution and its "
             "figure includes formatting its output, ours mapping rows into records\n",
             runs);
  std::filesystem::remove_all(folder);
  return 0;
}
