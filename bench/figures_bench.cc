// Times the commands behind the figures of the home, memories and people screens on a
// synthetic catalogue (100,000 media rows unless told), through the dispatcher as the
// page calls them: the catalogue's statements, mapping their rows and writing the JSON
// answer. Beside each, the sqlite3 shell runs the statement the command reads its rows
// with, on the same file, and (for the home screen's labels) the statement that reads
// every item's label list, which the kept totals replace. Prints median milliseconds;
// asserts nothing.
//
//   figures_bench [rows] [runs]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/dispatcher.h"
#include "base/json_codec.h"
#include "core/analysis/media_row.h"
#include "core/analysis/memory_buckets.h"
#include "core/analysis/memory_places.h"
#include "core/db/query_text.h"
#include "core/stats/library_stats.h"
#include "catalogue_door.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::call;
using bench::median;
using bench::Timer;

// The statements of the home screen's labels as they read every item's label list.
std::vector<db::BuiltQuery> label_lists_read() {
  constexpr const char* kLabels =
      "FROM media_items m, json_each(CASE WHEN json_valid(m.scene_tags) THEN m.scene_tags END) "
      "AS j WHERE m.scene_tags IS NOT NULL AND CASE WHEN j.type = 'object' THEN "
      "json_type(j.value, '$.label') END = 'text'";
  return {{fmt::format("SELECT COUNT(DISTINCT json_extract(j.value, '$.label')) {}", kLabels), {}},
          {fmt::format("SELECT json_extract(j.value, '$.label') AS slug, COUNT(*) AS n {} GROUP "
                       "BY slug ORDER BY n DESC LIMIT 8",
                       kLabels),
           {}}};
}

// The shell's median over the statements, one after another.
double shell_ms(const std::filesystem::path& file, const std::vector<db::BuiltQuery>& queries,
                int runs) {
  double total = 0;
  for (const db::BuiltQuery& query : queries) {
    const double ms = bench::shell_median_ms(file, query, runs);
    if (ms < 0) return -1;
    total += ms;
  }
  return total;
}

std::string figure(double ms) { return ms < 0 ? std::string("n/a") : fmt::format("{:.0f}", ms); }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::unique_ptr<bench::CatalogueDoor> door = bench::CatalogueDoor::build(rows);
  if (!door) return 1;
  app::Dispatcher& dispatcher = door->dispatcher();
  const std::filesystem::path file = door->catalogue_file();

  // What the memories and people screens send in the personal view: screenshots,
  // documents and reference shots left out.
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
  const std::string filter = to_json_text(personal);
  const Json timeline = Json::parse(call(dispatcher, "list_memory_buckets_cmd",
                                         Json::parse(fmt::format(R"({{"req":{{"kind":"timeline","filter":{}}}}})", filter))));
  const std::string oldest_month = timeline.at("buckets").back().at("monthKey").get<std::string>();
  const Json moments = Json::parse(call(dispatcher, "list_memory_buckets_cmd",
                                        Json::parse(fmt::format(R"({{"req":{{"kind":"moments","filter":{}}}}})", filter))));
  const std::string label = moments.at("buckets").front().at("sceneLabel").get<std::string>();

  struct Case {
    std::string name;
    std::string command;
    std::string arguments;
    std::vector<db::BuiltQuery> statements;
  };
  const auto buckets = [&](const char* kind) {
    return fmt::format(R"({{"req":{{"kind":"{}","filter":{}}}}})", kind, filter);
  };
  std::vector<Case> cases = {
      {"home statistics", "home_stats", "{}", stats::library_stats_queries()},
      {"timeline, newest 12 months", "list_memory_buckets_cmd", buckets("timeline"),
       {analysis::timeline_rows_query(oldest_month, std::nullopt, personal)}},
      {"places", "list_memory_buckets_cmd", buckets("places"), {analysis::place_rows_query(personal)}},
      {"moments", "list_memory_buckets_cmd", buckets("moments"), {analysis::moment_rows_query(personal)}},
      {"trips", "list_memory_buckets_cmd", buckets("trips"), {}},
      {"event albums", "list_memory_buckets_cmd", buckets("events"), {analysis::media_rows_query(500000)}},
      {"places counted, map spots", "memory_places_cmd", fmt::format(R"({{"filter":{}}})", filter),
       {analysis::memory_places_query(personal)}},
      {"a moment's newest 40", "list_memory_bucket_media_cmd",
       fmt::format(R"({{"req":{{"kind":"moments","sceneLabel":"{}","filter":{},"offset":0,"limit":40}}}})", label, filter),
       {}},
      {"people figures", "people_figures_cmd", fmt::format(R"({{"filter":{}}})", filter), {}},
  };

  fmt::print("\n{:<28} {:>10} {:>10} {:>22}\n", "figures of", "sorvi ms", "JSON KiB", "sqlite3 shell ms");
  for (const Case& c : cases) {
    const Json arguments = Json::parse(c.arguments);
    std::vector<double> times;
    std::string answer;
    for (int i = 0; i < runs; ++i) {
      Timer timer;
      answer = call(dispatcher, c.command, arguments);
      times.push_back(timer.ms());
    }
    const double shell = c.statements.empty() ? -1 : shell_ms(file, c.statements, std::max(3, runs / 2));
    fmt::print("{:<28} {:>10.1f} {:>10.0f} {:>22}\n", c.name, median(times),
               static_cast<double>(answer.size()) / 1024, figure(shell));
  }
  fmt::print("\nthe home screen's labels read from every item's label list, as the kept totals "
             "spare (sqlite3 shell ms): {}\n",
             figure(shell_ms(file, label_lists_read(), 3)));
  fmt::print("medians of {} runs; the shell's timer has millisecond resolution; event albums "
             "beside the shell's read of their rows\n",
             runs);
  return 0;
}
