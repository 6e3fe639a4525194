// Times get_media_filtered for a page of 1200 items from a synthetic catalogue of
// 100,000 media rows, end to end:
// - through the command dispatcher in this process: argument reading, the catalogue
//   query, mapping rows into records and writing the JSON answer; beside it, the sqlite3
//   shell runs the same statement with the same values on the same file and writes its
//   rows as JSON;
// - through the loopback door of a `sorvi serve` on the same data directory, with an
//   HTTP client on one kept-alive connection, as the page calls it, and with curl, on
//   one kept-alive connection and on a connection per call; beside them the sqlite3
//   shell's figure again, and the door's time over the shell's;
// - and a small answer many times over one kept-alive connection (get_media_count), as
//   the page's many small calls go, with curl doing the same beside it;
// - the paged grid's reads through the dispatcher: a scope's months with their counts, a
//   page of 100 of the busiest and of the oldest month, every id of a scope, and the
//   folder groups, beside the sqlite3 shell running the same statement (for the folder
//   groups and a folder's months, which need sorvi's own folder-group function, the
//   shell reads the same rows in the same order without grouping them).
// Prints median milliseconds; asserts nothing.
//
//   query_bench [rows] [runs]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "app/dispatcher.h"
#include "base/json_codec.h"
#include "core/db/capture_day.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "records/request_records.h"
#include "catalogue_door.h"
#include "served_sorvi.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::call;
using bench::median;
using bench::Timer;

struct Case {
  std::string name;
  MediaFilter filter;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"no filter", {}});
  Case year{"a year of photos", {}};
  year.filter.captured_after = "2019-01-01";
  year.filter.captured_before = "2019-12-31";
  year.filter.media_type = "photo";
  all.push_back(year);
  // What the library screen asks for by default: its personal view leaves screenshots,
  // documents and reference shots out.
  Case personal_year{"a year, personal view", {}};
  personal_year.filter.captured_after = "2019-01-01";
  personal_year.filter.captured_before = "2019-12-31";
  personal_year.filter.exclude_capture_kinds = {"screenshot", "document", "reference"};
  all.push_back(personal_year);
  Case country{"common country", {}};
  country.filter.place_country = "france";
  all.push_back(country);
  Case label{"common scene label", {}};
  label.filter.smart_label = "beach";
  all.push_back(label);
  return all;
}

// The arguments the front end sends for the library grid's first page.
std::string page_arguments(const MediaFilter& filter) {
  MediaQuery query;
  query.limit = 1200;
  query.sort_by = "captured_at";
  query.filter = filter;
  return fmt::format(R"({{"req":{}}})", to_json_text(query));
}

// The median milliseconds of `runs` calls, and the last answer.
std::pair<double, std::string> timed(app::Dispatcher& dispatcher, const std::string& command,
                                     const std::string& arguments, int runs) {
  const Json parsed = Json::parse(arguments);
  std::vector<double> times;
  std::string answer;
  for (int i = 0; i < runs; ++i) {
    Timer timer;
    answer = call(dispatcher, command, parsed);
    times.push_back(timer.ms());
  }
  return {median(times), std::move(answer)};
}

// What the sqlite3 shell can do of the folder reads, which need sorvi's own folder-group
// function: the rows a filter matches read in list order as the folder groups read them,
// without grouping; and a folder's months counted over the rows whose path holds the
// folder's name, without the function's own test.
db::BuiltQuery folder_months_without_function(const MediaFilter& filter, std::string_view name) {
  db::FilterSql conditions = db::build_media_filter_sql(filter, 2);
  db::BuiltQuery query{
      fmt::format("SELECT {0} AS month, COUNT(*), SUM(media_type = 'video') FROM media_items "
                  "WHERE id IN (SELECT id FROM media_items WHERE instr(file_path, ?1) > 0){1} "
                  "GROUP BY month ORDER BY month",
                  db::kCaptureMonthSql, conditions.sql),
      {std::string(name)}};
  std::move(conditions.values.begin(), conditions.values.end(), std::back_inserter(query.values));
  return query;
}

db::BuiltQuery ordered_paths_query(const MediaFilter& filter) {
  db::FilterSql conditions = db::build_media_filter_sql(filter, 1);
  return {fmt::format("SELECT file_path, thumbnail_path FROM media_items WHERE 1=1{} "
                      "ORDER BY (captured_at IS NULL), captured_at DESC, id ASC",
                      conditions.sql),
          std::move(conditions.values)};
}

void run_grid_cases(app::Dispatcher& dispatcher, const std::filesystem::path& file, int runs) {
  const int shell_runs = std::max(3, runs / 3);
  const auto row = [](std::string_view what, std::size_t answer_kib, double sorvi, double shell) {
    fmt::print("{:<38} {:>9} {:>10.1f} {:>16}\n", what, answer_kib, sorvi,
               shell < 0 ? std::string("n/a") : fmt::format("{:.0f}", shell));
  };
  fmt::print("\nthe paged grid's reads, through the dispatcher:\n");
  fmt::print("{:<38} {:>9} {:>10} {:>16}\n", "read", "JSON KiB", "sorvi ms", "sqlite3 shell ms");
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
  MediaFilter country;
  country.place_country = "france";
  for (const auto& [name, filter] : {std::pair("months, no filter", MediaFilter{}),
                                     std::pair("months, personal view", personal),
                                     std::pair("months, common country", country)}) {
    const MediaScope scope{filter};
    const auto [ms, answer] =
        timed(dispatcher, "get_media_months", fmt::format(R"({{"req":{}}})", to_json_text(scope)), runs);
    row(name, answer.size() / 1024, ms,
        bench::shell_median_ms(file, db::media_month_counts_query(scope, ""), shell_runs));
  }
  // The busiest and the oldest dated month of the personal view.
  const MediaScope scope{personal};
  const Json months = Json::parse(
      timed(dispatcher, "get_media_months", fmt::format(R"({{"req":{}}})", to_json_text(scope)), 1)
          .second);
  std::string busiest, oldest;
  std::int64_t most = -1;
  for (const Json& month : months) {
    const std::string key = month.at("month").get<std::string>();
    if (key == "0000-00") continue;
    if (oldest.empty()) oldest = key;
    if (month.at("count").get<std::int64_t>() > most) {
      most = month.at("count").get<std::int64_t>();
      busiest = key;
    }
  }
  for (const auto& [name, month, offset] :
       {std::tuple("a page of the busiest month", busiest, 0), std::tuple("its last page", busiest, -1),
        std::tuple("a page of the oldest month", oldest, 0)}) {
    MediaMonthPageQuery query;
    query.month = month;
    query.sort_by = "captured_at";
    query.limit = 100;
    query.offset = offset < 0 ? std::max<std::int64_t>(0, most - 100) : offset;
    query.scope = scope;
    const auto [ms, answer] =
        timed(dispatcher, "get_media_month_page", fmt::format(R"({{"req":{}}})", to_json_text(query)), runs);
    row(name, answer.size() / 1024, ms,
        bench::shell_median_ms(file,
                               db::media_month_page_query(scope, "", query.month, query.sort_by,
                                                          false, query.offset, query.limit),
                               shell_runs, "json"));
  }
  {
    db::FilterSql conditions = db::build_media_filter_sql(personal, 1);
    const auto [ms, answer] =
        timed(dispatcher, "get_media_ids", fmt::format(R"({{"req":{}}})", to_json_text(scope)), runs);
    row("every id, personal view", answer.size() / 1024, ms,
        bench::shell_median_ms(
            file,
            {fmt::format("SELECT id FROM media_items WHERE 1=1{} ORDER BY id", conditions.sql),
             conditions.values},
            shell_runs));
  }
  {
    MediaScope folder{personal};
    folder.folder = "2019";
    const auto [ms, answer] =
        timed(dispatcher, "get_media_months", fmt::format(R"({{"req":{}}})", to_json_text(folder)), runs);
    row("months of the folder 2019", answer.size() / 1024, ms,
        bench::shell_median_ms(file, folder_months_without_function(personal, "2019"), shell_runs));
  }
  {
    MediaFoldersQuery query;
    query.sort_by = "captured_at";
    query.filter = personal;
    const auto [ms, answer] =
        timed(dispatcher, "get_media_folders", fmt::format(R"({{"req":{}}})", to_json_text(query)), runs);
    row("folder groups, personal view", answer.size() / 1024, ms,
        bench::shell_median_ms(file, ordered_paths_query(personal), shell_runs));
  }
}

// curl's median total time of `runs` POSTs of `body` to the command: each on a
// connection of its own, or all on one kept-alive connection (curl's --next). A
// negative number when curl is not there.
double curl_median_ms(int port, const std::string& cookie, const std::string& command,
                      const std::string& body, const std::filesystem::path& scratch, int runs,
                      bool one_connection) {
  const std::filesystem::path body_file = scratch / "body.json";
  std::ofstream(body_file) << body;
  const std::string request = fmt::format(
      "-H 'Cookie: {}' -H 'Content-Type: application/json' --data-binary @'{}' -o /dev/null "
      "-w '%{{time_total}}\\n' http://127.0.0.1:{}/ipc/{}",
      cookie, body_file.string(), port, command);
  std::vector<std::string> invocations;
  if (one_connection) {
    std::string all = "curl -s " + request;
    for (int i = 1; i < runs; ++i) all += " --next " + request;
    invocations.push_back(all);
  } else {
    invocations.assign(static_cast<std::size_t>(runs), "curl -s " + request);
  }
  std::vector<double> times;
  for (const std::string& invocation : invocations) {
    std::FILE* curl = ::popen((invocation + " 2>/dev/null").c_str(), "r");
    if (!curl) return -1;
    double seconds = 0;
    while (std::fscanf(curl, "%lf", &seconds) == 1) {
      if (seconds > 0) times.push_back(seconds * 1000);
    }
    ::pclose(curl);
  }
  return times.empty() ? -1 : median(times);
}

std::string figure(double ms) { return ms < 0 ? std::string("n/a") : fmt::format("{:.1f}", ms); }

// The same pages through the loopback door of a served program; `shell_ms` holds the
// sqlite3 shell's figure of each case.
void run_loopback_cases(const std::filesystem::path& data_dir, int runs,
                        const std::vector<double>& shell_ms) {
  const bench::ServedSorvi served(SORVI_PROGRAM, data_dir);
  const auto session = served.session();
  if (!session) return;
  const auto& [port, cookie] = *session;
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as browsers and curl do
  const httplib::Headers headers = {{"Cookie", cookie}};
  // One call on the kept-alive connection; its time, or none when it failed.
  const auto timed_call = [&](const std::string& command,
                              const std::string& arguments) -> std::optional<double> {
    Timer timer;
    const httplib::Result reply =
        client.Post("/ipc/" + command, headers, arguments, "application/json");
    const double ms = timer.ms();
    if (!reply || reply->status != 200) {
      fmt::print("{} failed: {}\n", command,
                 reply ? reply->body : httplib::to_string(reply.error()));
      return std::nullopt;
    }
    return ms;
  };

  fmt::print("\nget_media_filtered, a page of 1200, through the loopback door (ms):\n");
  fmt::print("{:<22} {:>9} {:>12} {:>13} {:>9} {:>11} {:>11}\n", "filter", "sorvi", "curl",
             "curl", "sqlite3", "curl kept", "sorvi");
  fmt::print("{:<22} {:>9} {:>12} {:>13} {:>9} {:>11} {:>11}\n", "", "kept conn.",
             "kept conn.", "new conn.", "shell", "/ shell", "/ shell");
  const std::vector<Case> all = cases();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string arguments = page_arguments(all[i].filter);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      const std::optional<double> ms = timed_call("get_media_filtered", arguments);
      if (!ms) return;
      times.push_back(*ms);
    }
    const double sorvi = median(times);
    const double kept = curl_median_ms(port, cookie, "get_media_filtered", arguments, data_dir,
                                       runs, true);
    const double fresh = curl_median_ms(port, cookie, "get_media_filtered", arguments, data_dir,
                                        std::max(3, runs / 3), false);
    const double shell = shell_ms[i];
    const auto ratio = [shell](double ms) {
      return ms < 0 || shell <= 0 ? std::string("n/a") : fmt::format("{:.2f}x", ms / shell);
    };
    fmt::print("{:<22} {:>9} {:>12} {:>13} {:>9} {:>11} {:>11}\n", all[i].name, figure(sorvi),
               figure(kept), figure(fresh), figure(shell), ratio(kept), ratio(sorvi));
  }

  // The page makes many small calls on one connection: each must come back at once.
  constexpr int kSmallCalls = 20;
  std::vector<double> small;
  for (int i = 0; i < kSmallCalls; ++i) {
    const std::optional<double> ms = timed_call("get_media_count", "{}");
    if (!ms) return;
    small.push_back(*ms);
  }
  fmt::print("\nget_media_count, {} calls on one kept-alive connection (ms per call):\n",
             kSmallCalls);
  fmt::print("{:<22} {:>9} {:>12}\n", "", "sorvi", "curl");
  fmt::print("{:<22} {:>9} {:>12}\n", "median", figure(median(small)),
             figure(curl_median_ms(port, cookie, "get_media_count", "{}", data_dir, kSmallCalls,
                                   true)));
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  const std::unique_ptr<bench::CatalogueDoor> door = bench::CatalogueDoor::build(rows);
  if (!door) return 1;
  app::Dispatcher& dispatcher = door->dispatcher();
  const std::filesystem::path& data_dir = door->data_dir();

  std::vector<double> shell_ms;
  fmt::print("\nget_media_filtered, a page of 1200, through the dispatcher:\n");
  fmt::print("{:<22} {:>6} {:>10} {:>10} {:>22}\n", "filter", "items", "JSON KiB", "sorvi ms",
             "sqlite3 shell JSON ms");
  for (const Case& c : cases()) {
    const Json arguments = Json::parse(page_arguments(c.filter));
    std::vector<double> times;
    std::string answer;
    for (int i = 0; i < runs; ++i) {
      Timer timer;
      answer = call(dispatcher, "get_media_filtered", arguments);
      times.push_back(timer.ms());
    }
    const double shell = bench::shell_median_ms(
        data_dir / "sorvi.db", db::media_filtered_query(0, 1200, "captured_at", false, c.filter),
        std::max(3, runs / 3), "json");
    shell_ms.push_back(shell);
    fmt::print("{:<22} {:>6} {:>10.0f} {:>10.1f} {:>22}\n", c.name, Json::parse(answer).size(),
               static_cast<double>(answer.size()) / 1024, median(times),
               shell < 0 ? std::string("n/a") : fmt::format("{:.0f}", shell));
  }
  run_grid_cases(dispatcher, data_dir / "sorvi.db", runs);
  run_loopback_cases(data_dir, runs, shell_ms);
  fmt::print("\nmedians of {} runs; the shell's timer has millisecond resolution\n", runs);
  return 0;
}
