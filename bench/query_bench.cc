// Times get_media_filtered for a page of 1200 items from a synthetic catalogue of
// 100,000 media rows, end to end through the command dispatcher: argument reading, the
// catalogue query, mapping rows into records and writing the JSON answer. Beside it, the
// sqlite3 shell runs the same statement with the same values on the same file and
// writes its rows as JSON. Prints median milliseconds; asserts nothing.
//
//   query_bench [rows] [runs]

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app_state_factory.h"
#include "app/async_runtime.h"
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "base/event_sink.h"
#include "base/json_codec.h"
#include "core/db/query_text.h"
#include "records/request_records.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::median;
using bench::Timer;

// Dialogs for a run without a display; the benchmark calls no command that shows one.
class NoDialogs final : public Dialogs {
 public:
  void show_error(const std::string&, const std::string&) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
};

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

// One call through the dispatcher; the answer's JSON text. Exits on a rejection.
std::string call(app::Dispatcher& dispatcher, const std::string& command, const Json& arguments) {
  std::promise<app::Reply> promise;
  std::future<app::Reply> answer = promise.get_future();
  dispatcher.dispatch(app::Invocation{
      .command = command,
      .arguments = arguments,
      .reply = [&promise](app::Reply reply) { promise.set_value(std::move(reply)); },
  });
  app::Reply reply = answer.get();
  if (!reply.ok) {
    fmt::print(stderr, "{} failed: {}\n", command, reply.body);
    std::exit(1);
  }
  return std::move(reply.body);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  std::string folder = (std::filesystem::temp_directory_path() / "sorvi-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  const std::filesystem::path data_dir(folder);
  {
    Result<AppState> fresh = app::open_app_state(data_dir);
    if (!fresh) {
      fmt::print(stderr, "{}\n", fresh.error().full_text());
      return 1;
    }
    Timer build;
    bench::build_catalogue(*fresh->db->lock_or_panic(), rows);
    fmt::print("catalogue: {} media rows built in {:.1f} s\n", rows, build.ms() / 1000);
  }

  // As at the next start: the catalogue reopened, the standard command table.
  Result<AppState> state = app::open_app_state(data_dir);
  if (!state) return 1;
  app::AsyncRuntime runtime;
  app::Dispatcher dispatcher(app::standard_command_table(),
                             std::make_shared<const AppState>(std::move(*state)),
                             AppHandle{.events = std::make_shared<NullEventSink>(),
                                       .dialogs = std::make_shared<NoDialogs>()},
                             runtime);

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
    fmt::print("{:<22} {:>6} {:>10.0f} {:>10.1f} {:>22}\n", c.name, Json::parse(answer).size(),
               static_cast<double>(answer.size()) / 1024, median(times),
               shell < 0 ? std::string("n/a") : fmt::format("{:.0f}", shell));
  }
  fmt::print("\nmedians of {} runs; the shell's timer has millisecond resolution\n", runs);
  std::filesystem::remove_all(data_dir);
  return 0;
}
