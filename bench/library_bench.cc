// The figures a user of a large library waits for, on a copy of the kept library shaped
// like a real one (shaped_library.h), through the dispatcher as the page calls them, each
// beside a reference on the same file:
// - the catalogue's size, its largest tables and indexes, beside the bytes of data they
//   hold (what no page size can save);
// - the people overview: its first call at the first start, which groups every unnamed
//   face, and the first call of each start after it, which finds the groups kept on disk
//   (and the size of their file), beside the shell reading the unnamed faces' ids and
//   embeddings, which every overview reads, and every face row the overview reads at a
//   start, in the one pass it reads them in;
// - the people list and the people screen's figures, beside the sqlite3 shell running
//   the list's statement;
// - the folders view's first tiles (every label, the first groups counted), its whole
//   groups and one folder's months and first page, beside the shell
//   reading the same rows in path order and counting the folder's rows as a range of
//   paths;
// - the time screen's first page, a month as the calendar's days hold it, beside the
//   sqlite3 shell running the same statement;
// - the map's places, beside the shell reading the placed rows; the memories' timeline
//   and trips; their moments beside the shell reading the labelled rows, their events
//   and the event albums beside the shell reading the dated newest rows;
// - a search's months (every match counted) and first page, together and each alone, and
//   its first page shown before every match is counted, for a rare word, a pattern with
//   a wildcard and a common word, beside the shell counting the matches with LIKE as the
//   text search always did.
// Prints median milliseconds; asserts nothing.
//
//   library_bench [rows] [runs]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/dispatcher.h"
#include "core/analysis/event_rows.h"
#include "core/analysis/memory_buckets.h"
#include "core/analysis/memory_places.h"
#include "base/json_codec.h"
#include "core/db/face_queries.h"
#include "core/db/open_database.h"
#include "core/db/people_store.h"
#include "core/db/query_text.h"
#include "core/db/settings.h"
#include "records/request_records.h"
#include "catalogue_door.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::call;
using bench::median;
using bench::Timer;

// The milliseconds of the first of `runs` calls and the median of the others (which may
// find the first one's answer remembered), and the last answer.
struct Timed {
  double first = 0;
  double later = 0;
};
Timed of(std::vector<double> times) {
  const double first = times.front();
  times.erase(times.begin());
  return {first, times.empty() ? first : median(times)};
}

std::pair<Timed, std::string> timed(app::Dispatcher& dispatcher, const std::string& command,
                                    const Json& arguments, int runs) {
  std::vector<double> times;
  std::string answer;
  for (int i = 0; i < runs; ++i) {
    Timer timer;
    answer = call(dispatcher, command, arguments);
    times.push_back(timer.ms());
  }
  return {of(std::move(times)), std::move(answer)};
}

std::string figure(double ms) { return ms < 0 ? std::string("n/a") : fmt::format("{:.0f}", ms); }

void row(std::string_view what, Timed sorvi, std::string_view reference, double reference_ms) {
  fmt::print("{:<44} {:>9.0f} {:>9.0f} {:>9}  {}\n", what, sorvi.first, sorvi.later, figure(reference_ms),
             reference);
}

void print_sizes(db::CatalogDb& catalogue, const std::filesystem::path& file) {
  std::error_code error;
  auto connection = catalogue.lock();
  Result<db::Statement> page = connection->prepare("PRAGMA page_size");
  const std::int64_t page_size = page && *page->step() ? *page->column_int(0) : 0;
  fmt::print("catalogue file: {:.2f} GB, pages of {} bytes\n",
             static_cast<double>(std::filesystem::file_size(file, error)) / 1e9, page_size);
  Result<db::Statement> sizes = connection->prepare(
      "SELECT name, SUM(pgsize), SUM(payload) FROM dbstat GROUP BY name ORDER BY 2 DESC LIMIT 8");
  if (!sizes) return;
  fmt::print("{:<36} {:>10} {:>14}\n", "largest tables and indexes", "on disk MB", "their data MB");
  while (sizes->step().value_or(false)) {
    fmt::print("{:<36} {:>10.0f} {:>14.0f}\n", *sizes->column_text(0),
               static_cast<double>(*sizes->column_int(1)) / 1e6,
               static_cast<double>(*sizes->column_int(2)) / 1e6);
  }
}

Json request(const auto& record) { return Json::parse(fmt::format(R"({{"req":{}}})", to_json_text(record))); }

// The months of a scope and the first page of its newest month, as a grid opens: the
// whole, the months alone and the page alone.
struct GridOpened {
  Timed whole;
  Timed months;
  Timed page;
  std::int64_t count = 0;
};

GridOpened open_grid(app::Dispatcher& dispatcher, const MediaScope& scope, int runs) {
  std::vector<double> times;
  std::vector<double> months_times;
  std::vector<double> page_times;
  std::int64_t count = 0;
  for (int i = 0; i < runs; ++i) {
    Timer timer;
    const Json months = Json::parse(call(dispatcher, "get_media_months", request(scope)));
    months_times.push_back(timer.ms());
    count = 0;
    for (const Json& month : months) count += month.at("count").get<std::int64_t>();
    if (!months.empty()) {
      MediaMonthPageQuery page;
      page.month = months.back().at("month").get<std::string>();
      page.sort_by = "captured_at";
      page.limit = 100;
      page.scope = scope;
      call(dispatcher, "get_media_month_page", request(page));
    }
    times.push_back(timer.ms());
    page_times.push_back(times.back() - months_times.back());
  }
  return {of(std::move(times)), of(std::move(months_times)), of(std::move(page_times)), count};
}

// The first months of a scope, counted before the whole is, and the first page of the
// first of them: what a search shows before every match is counted. `found` is what
// those months hold.
Timed first_page_ahead(app::Dispatcher& dispatcher, const MediaScope& scope, int runs,
                       std::int64_t& found) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    Timer timer;
    MediaFirstMonthsQuery ahead{.scope = scope, .oldest_first = false, .at_least = 100};
    const Json first = Json::parse(call(dispatcher, "get_media_first_months", request(ahead)));
    found = 0;
    for (const Json& month : first.at("months")) found += month.at("count").get<std::int64_t>();
    if (!first.at("months").empty()) {
      MediaMonthPageQuery page;
      page.month = first.at("months").front().at("month").get<std::string>();
      page.sort_by = "captured_at";
      page.limit = 100;
      page.scope = scope;
      call(dispatcher, "get_media_month_page", request(page));
    }
    times.push_back(timer.ms());
  }
  return of(std::move(times));
}

constexpr int kFacesFound = 40;

// Adds kFacesFound unnamed faces to the catalogue, as the enrichment finds them: copies of
// the newest unnamed faces, as a burst of photos shows the same strangers again.
bool add_found_faces(const std::filesystem::path& catalogue_file) {
  Result<db::CatalogDb> catalogue = db::open_database(catalogue_file);
  Status added = catalogue ? catalogue->lock()->execute(
                                 "INSERT INTO face_instances (media_item_id, bbox_json, embedding, "
                                 "detection_score, face_preview_path, outside_picture) SELECT "
                                 "media_item_id, bbox_json, embedding, detection_score, "
                                 "face_preview_path, outside_picture FROM face_instances WHERE "
                                 "person_id IS NULL ORDER BY id DESC LIMIT ?1",
                                 std::int64_t{kFacesFound})
                           : fail(std::move(catalogue.error()));
  if (!added) fmt::print(stderr, "faces not added: {}\n", added.error().full_text());
  return added.has_value();
}

// The people overview as starts find it; `runs` starts after the first. Leaves `door`
// with another dispatcher.
void people_overview(bench::CatalogueDoor& door, int runs) {
  Timer grouping;
  const std::string answer = call(door.dispatcher(), "face_list_trombinoscope", Json::object());
  const double grouped_ms = grouping.ms();
  std::vector<double> started;
  std::vector<double> cold;
  for (bool from_disk : {false, true}) {
    for (int i = 0; i < runs; ++i) {
      if (!door.restart()) std::exit(1);
      // As after a restart of the machine, when the catalogue is not in the system's cache.
      if (from_disk) bench::forget_cached_pages(door.catalogue_file());
      Timer timer;
      call(door.dispatcher(), "face_list_trombinoscope", Json::object());
      (from_disk ? cold : started).push_back(timer.ms());
    }
  }
  // Starts after the enrichment found faces since the last grouping: the wall the kept
  // groups show at once, then the overview, which groups the faces again.
  std::vector<double> kept_wall;
  std::vector<double> regrouped;
  for (int i = 0; i < runs; ++i) {
    if (!add_found_faces(door.catalogue_file()) || !door.restart()) std::exit(1);
    Timer timer;
    call(door.dispatcher(), "face_list_trombinoscope_kept", Json::object());
    kept_wall.push_back(timer.ms());
    Timer grouping_again;
    call(door.dispatcher(), "face_list_trombinoscope", Json::object());
    regrouped.push_back(grouping_again.ms());
  }
  double least_score = 0;
  if (Result<db::CatalogDb> catalogue = db::open_database(door.catalogue_file())) {
    least_score = db::load_settings(*catalogue).face_min_detection_score;
  }
  const db::BuiltQuery unnamed{std::string(db::unassigned_face_embeddings_sql()),
                               {std::numeric_limits<std::int64_t>::max(),
                                std::numeric_limits<std::int64_t>::min(), least_score}};
  const double shell_ms = bench::shell_median_ms(door.catalogue_file(), unnamed, runs);
  const db::BuiltQuery every_face{std::string(db::people_faces_sql()), {least_score}};
  const double every_face_ms = bench::shell_median_ms(door.catalogue_file(), every_face, runs);
  row(fmt::format("people overview ({} tiles), the first start", Json::parse(answer).size()),
      {grouped_ms, grouped_ms}, "sqlite3 shell, the unnamed faces' ids and embeddings", shell_ms);
  row("  each start after it, with the kept groups", of(std::move(started)),
      "sqlite3 shell, every face row it reads, in one pass", every_face_ms);
  row("  the same, the catalogue read from the disk", of(std::move(cold)),
      "the same shell pass, read from the disk",
      bench::shell_cold_median_ms(door.catalogue_file(), every_face, runs));
  row(fmt::format("  a start after {} faces were found: the wall", kFacesFound),
      of(std::move(kept_wall)), "the same shell pass", every_face_ms);
  row("  then the overview, which groups them", of(std::move(regrouped)),
      "sqlite3 shell, the unnamed faces' ids and embeddings", shell_ms);
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(door.data_dir() / "face-groups.kept", error);
  fmt::print("  the kept groups' file: {}\n",
             error ? std::string("none") : fmt::format("{:.2f} MB", static_cast<double>(bytes) / 1e6));
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::unique_ptr<bench::CatalogueDoor> door = bench::CatalogueDoor::build(rows);
  if (!door) return 1;
  const std::filesystem::path file = door->catalogue_file();
  {
    Result<db::CatalogDb> catalogue = db::open_database(file);
    if (catalogue) print_sizes(*catalogue, file);
  }

  fmt::print("\n{:<44} {:>9} {:>9} {:>9}  {}\n", "through the dispatcher, ms", "first", "later",
             "reference", "(the reference's median)");
  // First, as early in a process as a start shows the people screen; its starts leave a
  // fresh state for the rest.
  people_overview(*door, runs);
  app::Dispatcher& dispatcher = door->dispatcher();
  {
    const auto [ms, answer] = timed(dispatcher, "face_list_people", Json::object(), runs);
    row(fmt::format("people list ({} people)", Json::parse(answer).size()), ms,
        "sqlite3 shell, the same statement",
        bench::shell_median_ms(file, {std::string(db::people_with_counts_sql()), {}}, runs));
  }
  {
    MediaFilter personal;
    personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
    const Json arguments = Json::parse(fmt::format(R"({{"filter":{}}})", to_json_text(personal)));
    const auto [ms, answer] = timed(dispatcher, "people_figures_cmd", arguments, runs);
    row("people screen's figures", ms, "", -1);
    (void)answer;
  }
  {
    // The folders view's first tiles, before the whole count below reads the path index:
    // every group's label, then the first groups counted from their own ranges of paths.
    std::vector<double> times;
    std::size_t label_count = 0;
    for (int i = 0; i < runs; ++i) {
      Timer timer;
      std::vector<std::string> labels =
          Json::parse(call(dispatcher, "get_media_folder_labels", Json::parse(R"({"filter":{}})")));
      label_count = labels.size();
      std::ranges::sort(labels);
      labels.resize(std::min<std::size_t>(labels.size(), 32));
      MediaFolderPageQuery page;
      page.sort_by = "captured_at";
      page.labels = std::move(labels);
      (void)call(dispatcher, "get_media_folder_page", request(page));
      times.push_back(timer.ms());
    }
    row(fmt::format("folders view's first 32 of {} groups", label_count), of(std::move(times)),
        "sqlite3 shell, every path in order",
        bench::shell_median_ms(file,
                               {"SELECT file_path, captured_at FROM media_items ORDER BY file_path", {}},
                               runs));
  }
  {
    MediaFoldersQuery query;
    query.sort_by = "captured_at";
    const auto [ms, answer] = timed(dispatcher, "get_media_folders", request(query), runs);
    const Json groups = Json::parse(answer);
    row(fmt::format("folders view's {} groups", groups.size()), ms,
        "sqlite3 shell, every path in order",
        bench::shell_median_ms(file,
                               {"SELECT file_path, captured_at FROM media_items ORDER BY file_path", {}},
                               runs));
    // A day in the middle of the library.
    const std::string label = groups.empty() ? "" : groups[groups.size() / 2].at("label").get<std::string>();
    MediaScope folder;
    folder.folder = label;
    const GridOpened opened = open_grid(dispatcher, folder, runs);
    const Json roots = Json::parse(call(dispatcher, "list_library_folders", Json::object()));
    const std::string folder_path = fmt::format(
        "{}/{}", roots.empty() ? "" : roots[0].get<std::string>(), label.substr(label.rfind(' ') + 1));
    row(fmt::format("a folder opened ({} items)", opened.count), opened.whole,
        "sqlite3 shell, counting its range of paths",
        bench::shell_median_ms(
            file,
            {"SELECT COUNT(*) FROM media_items WHERE file_path > ?1 AND file_path < ?2",
             {folder_path + "/", folder_path + "0"}},
            runs));
  }
  {
    // The time screen's first page: its newest month as the calendar's days hold it.
    MediaFilter personal;
    personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
    const Json months = Json::parse(
        call(dispatcher, "get_media_months",
             Json::parse(fmt::format(R"({{"req":{{"filter":{}}}}})", to_json_text(personal)))));
    const std::string month = months.empty() ? "" : months.back().at("month").get<std::string>();
    MediaMonthPageQuery page;
    page.month = month;
    page.sort_by = "captured_at";
    page.limit = 100;
    page.scope.filter = personal;
    page.scope.filter.captured_after = month + "-01";
    page.scope.filter.captured_before = month + "-31";
    page.scope.calendar_dates = true;
    const auto [ms, answer] = timed(dispatcher, "get_media_month_page", request(page), runs);
    db::BuiltQuery statement =
        db::media_month_page_query(page.scope, "", page.month, page.sort_by, false, 0, page.limit);
    // The shell has no function of sorvi's own: it reads the thumbnail's column as stored.
    const std::string own = "data_file(thumbnail_path)";
    statement.sql.replace(statement.sql.find(own), own.size(), "thumbnail_path");
    row(fmt::format("time screen's first page ({} of {})", Json::parse(answer).size(), month), ms,
        "sqlite3 shell, the same statement", bench::shell_median_ms(file, statement, runs));
  }
  {
    const auto [ms, answer] = timed(dispatcher, "get_map_places_cmd", Json::parse(R"({"filter":{}})"), runs);
    row(fmt::format("map places ({} spots)", Json::parse(answer).at("spots").size()), ms,
        "sqlite3 shell, reading the placed rows",
        bench::shell_median_ms(file, analysis::memory_places_query({}), runs));
    // The map's year slider: each move asks for the places of another range of years,
    // answered afresh (a range asked again is remembered): three years, and every year
    // but the first few, as the slider's first moves from either end ask.
    const Json bounds = Json::parse(call(dispatcher, "get_library_calendar_bounds", Json::parse(R"({"req":{}})")));
    const auto year_of = [&](const char* end, int otherwise) {
      return bounds.value(end, Json()).is_string() ? std::stoi(bounds.at(end).get<std::string>().substr(0, 4))
                                                  : otherwise;
    };
    const int first_year = year_of("min", 2005);
    const int last_year = year_of("max", 2024);
    const auto range_of = [](int from, int to) {
      MediaFilter range;
      range.captured_after = fmt::format("{}-01-01", from);
      range.captured_before = fmt::format("{}-12-31", to);
      return range;
    };
    for (const bool wide : {false, true}) {
      const auto years = [&](int i) {
        return wide ? range_of(first_year + 1 + i, last_year) : range_of(last_year - 2 - i, last_year - i);
      };
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) {
        Timer timer;
        call(dispatcher, "get_map_places_cmd",
             Json::parse(fmt::format(R"({{"filter":{}}})", to_json_text(years(i)))));
        times.push_back(timer.ms());
      }
      row(wide ? "map places of all years but the first few" : "map places of three years (each another)",
          of(std::move(times)), "sqlite3 shell, reading their placed rows",
          bench::shell_median_ms(file, analysis::memory_places_query(years(0)), runs));
    }
  }
  {
    MediaFilter personal;
    personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
    const Json timeline = Json::parse(fmt::format(R"({{"req":{{"kind":"timeline","filter":{}}}}})",
                                                  to_json_text(personal)));
    const auto [ms, answer] = timed(dispatcher, "list_memory_buckets_cmd", timeline, runs);
    // The shell reading the rows of the months the first page holds, and of the twelve
    // newest months, as a page of twelve months read them.
    const Json buckets = Json::parse(answer).at("buckets");
    const std::string oldest = buckets.empty() ? "" : buckets.back().at("monthKey").get<std::string>();
    row(fmt::format("memories' timeline ({} buckets, from {})", buckets.size(), oldest), ms,
        "sqlite3 shell, reading the page's rows",
        bench::shell_median_ms(file, analysis::timeline_rows_query(oldest, std::nullopt, personal), runs));
    if (!oldest.empty()) {
      const std::string newest = buckets.front().at("monthKey").get<std::string>();
      const int months = std::stoi(newest.substr(0, 4)) * 12 + std::stoi(newest.substr(5, 2)) - 1 - 11;
      const std::string twelfth = fmt::format("{:04}-{:02}", months / 12, months % 12 + 1);
      fmt::print("{:<44} {:>9} {:>9} {:>9}  {}\n", fmt::format("  twelve months, from {}", twelfth), "", "",
                 figure(bench::shell_median_ms(file, analysis::timeline_rows_query(twelfth, std::nullopt, personal), runs)),
                 "sqlite3 shell, reading twelve months' rows");
    }
    const auto [trips_ms, trips] = timed(dispatcher, "list_memory_buckets_cmd",
                                         Json::parse(R"({"req":{"kind":"trips","filter":{}}})"), runs);
    row(fmt::format("memories' trips ({} buckets)", Json::parse(trips).at("buckets").size()), trips_ms,
        "", -1);
    // Moments are counted from the labelled rows; events and the albums list group the
    // dated rows of the newest half million items (the commands' cut).
    const auto chip = [&](const char* kind) {
      return Json::parse(fmt::format(R"({{"req":{{"kind":"{}","filter":{}}}}})", kind,
                                     to_json_text(personal)));
    };
    const auto [moments_ms, moments] = timed(dispatcher, "list_memory_buckets_cmd", chip("moments"), runs);
    row(fmt::format("memories' moments ({} buckets)", Json::parse(moments).at("buckets").size()),
        moments_ms, "sqlite3 shell, reading the labelled rows",
        bench::shell_median_ms(file, analysis::moment_rows_query(personal), runs));
    Result<db::CatalogDb> catalogue = db::open_database(file);
    Result<db::BuiltQuery> event_rows =
        catalogue ? analysis::event_rows_query(*catalogue, 500'000) : Result<db::BuiltQuery>(db::BuiltQuery{});
    const double event_rows_ms = event_rows ? bench::shell_median_ms(file, *event_rows, runs) : -1;
    const auto [events_ms, events] = timed(dispatcher, "list_memory_buckets_cmd", chip("events"), runs);
    row(fmt::format("memories' events ({} buckets)", Json::parse(events).at("buckets").size()),
        events_ms, "sqlite3 shell, reading the dated newest rows", event_rows_ms);
    const auto [albums_ms, albums] = timed(dispatcher, "list_event_albums_cmd", Json::object(), runs);
    row(fmt::format("event albums ({} albums)", Json::parse(albums).size()), albums_ms,
        "sqlite3 shell, reading the dated newest rows", event_rows_ms);
  }
  for (const char* word : {"sauna", "IMG_12", "beach"}) {
    MediaScope scope;
    scope.search = MediaSearch{.text = word};
    // Before the whole count, whose first call would warm the pages this reads.
    std::int64_t found = 0;
    const Timed ahead = first_page_ahead(dispatcher, scope, runs, found);
    const GridOpened opened = open_grid(dispatcher, scope, runs);
    // The text search as it was: every row's texts tested with LIKE.
    db::BuiltQuery like{
        "SELECT COUNT(*) FROM media_items WHERE (file_name LIKE ?1 OR transcript LIKE ?1 OR "
        "scene_tags LIKE ?1 OR id IN (SELECT media_id FROM tags WHERE tag_key = 'sorvi_user' AND "
        "tag_value LIKE ?1))",
        {fmt::format("%{}%", word)}};
    row(fmt::format("search \"{}\" ({} matches)", word, opened.count), opened.whole,
        "sqlite3 shell, counting the LIKE matches", bench::shell_median_ms(file, like, runs));
    row("  its months, every match counted", opened.months, "", -1);
    row("  its first page", opened.page, "", -1);
    row(fmt::format("  first page before the whole count ({} found)", found), ahead, "", -1);
  }
  fmt::print("\nthe first call, then the median of {} more\n", runs - 1);
  return 0;
}
