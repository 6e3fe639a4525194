// Times the library's heaviest catalogue reads on a synthetic catalogue of 100,000
// media rows, beside the sqlite3 shell running the same statements with the same values
// on the same file. Prints median milliseconds; asserts nothing.
//
//   catalog_bench [rows] [runs]

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/memory_places.h"
#include "core/analysis/places_summary.h"
#include "core/db/calendar_queries.h"
#include "core/db/open_database.h"
#include "core/db/grid_queries.h"
#include "core/db/media_queries.h"
#include "core/db/query_text.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using namespace sorvi::db;
using bench::build_catalogue;
using bench::median;
using bench::shell_median_ms;
using bench::Timer;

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
  // What the map shows first: the places of every placed item, counted.
  cases.push_back(Case{"map's places (every placed item)",
                       [&db] { return analysis::map_places(db, {})->spots.size(); },
                       analysis::memory_places_query({})});
  // The same places added up by day from the summary the map reads once per state, and
  // then the places of three years from it.
  cases.push_back(Case{"map's places summary, read and added up",
                       [&db] {
                         return analysis::PlacesSummary::read(db)->fold(db, {})->places.spots.size();
                       },
                       analysis::memory_places_query({})});
  // A search's first page: the months of its scope, then the newest month's first page.
  for (const char* text : {"beach", "zzyzx"}) {
    MediaScope search;
    search.search = MediaSearch{.text = text};
    cases.push_back(Case{fmt::format("search \"{}\": months", text),
                         [&db, search] { return media_month_counts(db, search)->size(); },
                         media_month_counts_query(search, "")});
    cases.push_back(Case{fmt::format("search \"{}\": months, then first page", text),
                         [&db, search] {
                           auto months = media_month_counts(db, search);
                           if (months->empty()) return std::size_t{0};
                           return list_media_month_page(db, search, months->back().month,
                                                        "captured_at", false, 0, 100)
                               ->size();
                         },
                         media_month_counts_query(search, "")});
  }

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
