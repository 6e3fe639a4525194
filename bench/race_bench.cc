// What a grid page waits for behind the slow reads of other screens: on a synthetic
// catalogue (100,000 media rows unless told), through the command dispatcher as the
// page calls it, a page of 100 items of one month is asked for alone, and then 5 ms
// after each slow command was sent, while that command runs. Beside each race: the
// slow command's own time, asked for alone, and the page's time alone; then the page
// sent 5 ms after all of them at once, as a page start sends them. Before every
// timed call one item's protection is switched, so the catalogue has changed and no
// figure kept from an earlier call can answer: the times are those of a library that
// just changed. Prints median milliseconds; asserts nothing.
//
//   race_bench [rows] [runs]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/dispatcher.h"
#include "base/json_codec.h"
#include "catalogue_door.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::call;
using bench::median;
using bench::Timer;

constexpr const char* kPersonal = R"({"excludeCaptureKinds":["screenshot","document","reference"]})";

struct Slow {
  std::string label;
  std::string command;
  std::string arguments;
};

std::vector<Slow> slow_commands() {
  const std::string personal = kPersonal;
  return {
      {"event albums", "list_event_albums_cmd", "{}"},
      {"trips", "list_trip_clusters_cmd", "{}"},
      {"calendar bounds", "get_library_calendar_bounds",
       fmt::format(R"({{"req":{{"filter":{},"useMtimeFallback":false}}}})", personal)},
      {"a month's day counts", "get_calendar_range_counts",
       fmt::format(
           R"({{"req":{{"start":"2019-06-01","endExclusive":"2019-07-01","filter":{},"useMtimeFallback":false}}}})",
           personal)},
      {"folders view", "get_media_folders",
       fmt::format(R"({{"req":{{"sortBy":"captured_at","ascending":false,"filter":{}}}}})",
                   personal)},
      {"every id of the library", "get_media_ids", fmt::format(R"({{"req":{{"filter":{}}}}})", personal)},
      // The library's months as its filters ask for them: the personal view and one more
      // condition.
      {"months of a country", "get_media_months",
       R"({"req":{"filter":{"placeCountry":"Italy","excludeCaptureKinds":["screenshot","document","reference"]}}})"},
      {"months of a label", "get_media_months",
       R"({"req":{"filter":{"smartLabel":"boat","excludeCaptureKinds":["screenshot","document","reference"]}}})"},
      {"months of a user tag", "get_media_months",
       R"({"req":{"filter":{"userTag":"tag7","excludeCaptureKinds":["screenshot","document","reference"]}}})"},
      {"home statistics", "home_stats", "{}"},
      {"clean-up recipes", "list_cleanup_recipes", "{}"},
      {"clean-up figures", "get_cleanup_hub_stats_cmd", "{}"},
      {"memories: months", "list_memory_buckets_cmd",
       fmt::format(R"({{"req":{{"kind":"timeline","filter":{}}}}})", personal)},
      {"memories: trips", "list_memory_buckets_cmd",
       fmt::format(R"({{"req":{{"kind":"trips","filter":{}}}}})", personal)},
      {"memories: places", "memory_places_cmd", fmt::format(R"({{"filter":{}}})", personal)},
      {"people figures", "people_figures_cmd", fmt::format(R"({{"filter":{}}})", personal)},
      {"text search, a rare word", "search_media_cmd", R"({"query":"zzyzx"})"},
  };
}

// Sends a call and returns at once; the future holds the milliseconds to its answer.
std::future<double> send(app::Dispatcher& dispatcher, const std::string& command,
                         const Json& arguments) {
  auto promise = std::make_shared<std::promise<double>>();
  std::future<double> answered = promise->get_future();
  dispatcher.dispatch(app::Invocation{
      .command = command,
      .arguments = arguments,
      .reply =
          [promise, command, timer = Timer{}](app::Reply reply) {
            if (!reply.ok) {
              fmt::print(stderr, "{} failed: {}\n", command, reply.body);
              std::exit(1);
            }
            promise->set_value(timer.ms());
          },
  });
  return answered;
}

// Changes the catalogue, so that nothing computed before answers the next call.
class Changer {
 public:
  explicit Changer(app::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
  void change() {
    protected_ = !protected_;
    call(dispatcher_, "set_protected_cmd",
         Json::parse(fmt::format(R"({{"mediaId":1,"protected":{}}})", protected_)));
  }

 private:
  app::Dispatcher& dispatcher_;
  bool protected_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::unique_ptr<bench::CatalogueDoor> door = bench::CatalogueDoor::build(rows);
  if (!door) return 1;
  app::Dispatcher& dispatcher = door->dispatcher();
  Changer changer(dispatcher);

  const Json page = Json::parse(fmt::format(
      R"({{"req":{{"month":"2019-07","offset":0,"limit":100,"sortBy":"captured_at","ascending":false,"scope":{{"filter":{}}}}}}})",
      kPersonal));
  std::vector<double> alone;
  for (int i = 0; i < runs; ++i) {
    changer.change();
    alone.push_back(send(dispatcher, "get_media_month_page", page).get());
  }
  fmt::print("\na page of 100 of one month, asked for alone: {:.1f} ms\n\n", median(alone));
  fmt::print("{:<28} {:>14} {:>22}\n", "sent 5 ms before the page", "its own ms",
             "the page answered, ms");
  for (const Slow& slow : slow_commands()) {
    const Json arguments = Json::parse(slow.arguments);
    std::vector<double> own, behind;
    for (int i = 0; i < runs; ++i) {
      changer.change();
      own.push_back(send(dispatcher, slow.command, arguments).get());
      changer.change();
      std::future<double> running = send(dispatcher, slow.command, arguments);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      behind.push_back(send(dispatcher, "get_media_month_page", page).get());
      running.wait();
    }
    fmt::print("{:<28} {:>14.0f} {:>22.1f}\n", slow.label, median(own), median(behind));
  }
  // As a page start sends them: every slow command at once, then the page.
  std::vector<double> behind_all;
  for (int i = 0; i < runs; ++i) {
    changer.change();
    std::vector<std::future<double>> running;
    for (const Slow& slow : slow_commands()) {
      running.push_back(send(dispatcher, slow.command, Json::parse(slow.arguments)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    behind_all.push_back(send(dispatcher, "get_media_month_page", page).get());
    for (std::future<double>& slow : running) slow.wait();
  }
  fmt::print("{:<28} {:>14} {:>22.1f}\n", "all of them at once", "", median(behind_all));
  fmt::print("\nmedians of {} runs\n", runs);
  return 0;
}
