// What a one-row read waits for while slow work runs, through the loopback door of a
// `sorvi serve`, as the page reaches it. For each kind of slow work the read is timed
// alone, then again and again while the work runs; printed beside each other with the
// worst read's excess over its time alone and their ratio, and the slow work's own time
// beside the time a standard tool takes for the same work:
// - the file watcher taking in photos copied into the library (camera-sized, 2400 x
//   1800, made unique one by one), and a tag given while it does; beside it, sha256sum
//   reading the same files;
// - a filmstrip of a 90 s 1080p clip, every second; beside it, ffmpeg making the same
//   frames;
// - six place look-ups at a local geocoder that answers at once (the client paces its
//   requests 1.1 s apart);
// - a scan settling the rows of the photos moved while Sorvi was closed, and the
//   operations list asked for during it; beside it, sha256sum reading them;
// - eight keystrokes of a search at a million rows, each asking for its months 150 ms
//   after the one before, with the page giving up the superseded ones as it does, and
//   without; the read is a grid page of 100;
// - forty boxes opened from two tabs, none answered, and the answer to one of them.
// Prints milliseconds; asserts nothing. Needs ImageMagick, exiftool and ffmpeg.
//
//   lanes_bench [photos] [rows]

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "app/app_state_factory.h"
#include "base/json_codec.h"
#include "served_sorvi.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
using bench::median;
using bench::Timer;
namespace fs = std::filesystem;

constexpr auto kSampleEvery = std::chrono::milliseconds(50);
// A read that does not answer within this long is reported as such.
constexpr auto kReadPatience = std::chrono::seconds(20);

bool run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
  fmt::print(stderr, "failed: {}\n", command);
  return false;
}

// The seconds a shell command takes; negative when it failed.
double timed_seconds(const std::string& command) {
  Timer timer;
  return run(command) ? timer.ms() / 1000 : -1;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The calls of a page: each on a connection of its own, as a browser spreads them.
class Page {
 public:
  Page(int port, std::string cookie) : port_(port), cookie_(std::move(cookie)) {}

  // The answer's body, or none (the reason printed) when it failed or did not come
  // within `patience`.
  std::optional<std::string> post(const std::string& path, const std::string& body,
                                  std::chrono::seconds patience = std::chrono::minutes(10),
                                  int* status = nullptr) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(patience);
    const httplib::Result reply =
        client.Post(path, {{"Cookie", cookie_}}, body, "application/json");
    if (status) *status = reply ? reply->status : 0;
    if (!reply) return std::nullopt;
    if (reply->status != 200 && !status) {
      fmt::print(stderr, "{} answered {}: {}\n", path, reply->status, reply->body);
      return std::nullopt;
    }
    return reply->body;
  }

  std::optional<Json> call(const std::string& command, const std::string& arguments) const {
    const std::optional<std::string> body = post("/ipc/" + command, arguments);
    if (!body) return std::nullopt;
    return Json::parse(*body);
  }

  // The milliseconds a call takes; none when it failed or did not come in time.
  std::optional<double> ms(const std::string& command, const std::string& arguments) const {
    Timer timer;
    if (!post("/ipc/" + command, arguments, kReadPatience)) return std::nullopt;
    return timer.ms();
  }

  int port() const { return port_; }
  const std::string& cookie() const { return cookie_; }

 private:
  const int port_;
  const std::string cookie_;
};

// The events one page hears, kept as they come.
class EventLog {
 public:
  explicit EventLog(const Page& page) : client_("127.0.0.1", page.port()) {
    client_.set_read_timeout(std::chrono::hours(1));
    reader_ = std::thread([this, cookie = page.cookie()] {
      client_.Get("/events", {{"Cookie", cookie}}, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        pending_.append(data, size);
        for (std::size_t end; (end = pending_.find("\n\n")) != std::string::npos;) {
          const std::string frame = pending_.substr(0, end);
          pending_.erase(0, end + 2);
          if (!frame.starts_with("event: ")) continue;
          const std::size_t line = frame.find('\n');
          const std::size_t data_at = frame.find("data: ");
          if (line == std::string::npos || data_at == std::string::npos) continue;
          events_.push_back({frame.substr(7, line - 7), frame.substr(data_at + 6)});
        }
        arrived_.notify_all();
        return !stopping_;
      });
    });
  }
  ~EventLog() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    client_.stop();
    reader_.join();
  }

  // Waits for an event of that name whose payload `matches`, from the `from`-th event
  // on; false when none came within `patience`.
  bool wait_for(const std::string& name, const std::function<bool(const Json&)>& matches,
                std::chrono::seconds patience, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, patience, [&] {
      for (std::size_t i = from; i < events_.size(); ++i) {
        if (events_[i].first == name && matches(Json::parse(events_[i].second))) return true;
      }
      return false;
    });
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  httplib::Client client_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string pending_;                                      // guarded by mutex_
  std::vector<std::pair<std::string, std::string>> events_;  // guarded by mutex_
  bool stopping_ = false;                                    // guarded by mutex_
  std::thread reader_;
};

// A read timed again and again on a thread of its own while slow work runs.
class Sampler {
 public:
  Sampler(const Page& page, std::string command, std::string arguments)
      : thread_([this, &page, command = std::move(command), arguments = std::move(arguments)] {
          while (!done_) {
            const std::optional<double> ms = page.ms(command, arguments);
            {
              std::lock_guard lock(mutex_);
              if (ms) {
                samples_.push_back(*ms);
              } else {
                ++unanswered_;
              }
            }
            std::this_thread::sleep_for(kSampleEvery);
          }
        }) {}
  ~Sampler() { stop(); }

  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<double> samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  int unanswered() {
    std::lock_guard lock(mutex_);
    return unanswered_;
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::vector<double> samples_;  // guarded by mutex_
  int unanswered_ = 0;           // guarded by mutex_
  std::thread thread_;
};

double median_ms(const Page& page, const std::string& command, const std::string& arguments,
                 int runs = 15) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (const std::optional<double> ms = page.ms(command, arguments)) times.push_back(*ms);
  }
  return times.empty() ? -1 : median(times);
}

void print_header() {
  fmt::print("\n{:<44} {:>8} {:>7} {:>9} {:>9} {:>9} {:>7}\n", "a read while ...", "alone",
             "reads", "median", "worst", "excess", "ratio");
}

void print_race(const std::string& label, double alone, const std::vector<double>& during,
                int unanswered) {
  if (during.empty()) {
    fmt::print("{:<44} {:>8.1f}   no read answered within {} s\n", label, alone,
               kReadPatience.count());
    return;
  }
  const double worst = *std::ranges::max_element(during);
  fmt::print("{:<44} {:>8.1f} {:>7} {:>9.1f} {:>9.1f} {:>9.1f} {:>7.1f}{}\n", label, alone,
             during.size(), median(during), worst, worst - alone, worst / std::max(alone, 0.01),
             unanswered ? fmt::format("  ({} unanswered within {} s)", unanswered,
                                      kReadPatience.count())
                        : "");
}

// Makes `count` camera-sized photos in `folder`, each different in its bytes (a comment
// segment of its own) but costing the same to read: one picture made by ImageMagick with
// a camera's EXIF by exiftool, copied.
bool make_photos(const fs::path& folder, int count) {
  fs::create_directories(folder);
  const fs::path base = folder.parent_path() / "base.jpg";
  if (!run(fmt::format("convert -size 2400x1800 plasma:fractal -blur 0x1 -quality 92 {}",
                       quoted(base))) ||
      !run(fmt::format("exiftool -overwrite_original -Make=Canon '-Model=Canon EOS 80D' "
                       "-DateTimeOriginal='2023:06:01 14:03:22' {}",
                       quoted(base)))) {
    return false;
  }
  std::ifstream in(base, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < count; ++i) {
    const std::string text = fmt::format("sorvi bench photo {}", i);
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>((text.size() + 2) >> 8);
    segment += static_cast<char>((text.size() + 2) & 0xFF);
    segment += text;
    std::ofstream out(folder / fmt::format("IMG_{:04}.JPG", i), std::ios::binary);
    out << bytes.substr(0, 2) << segment << bytes.substr(2);
  }
  fs::remove(base);
  return true;
}

std::string count_after(const Page& page) {
  const std::optional<Json> count = page.call("get_media_count", "{}");
  return count ? count->dump() : "?";
}

bool wait_for_count(const Page& page, std::int64_t wanted, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<Json> count = page.call("get_media_count", "{}");
    if (count && count->get<std::int64_t>() >= wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// The watcher takes in the photos of `staging` copied into the library, while reads are
// timed; a tag is given once the batch runs.
void watcher_case(const Page& page, EventLog& events, const fs::path& library,
                  const fs::path& staging, int photos, double count_alone) {
  const double tag_alone =
      median_ms(page, "add_sorvi_user_tag_cmd", R"({"mediaId":1,"tagValue":"alone"})", 5);
  const std::size_t seen = events.size();
  Sampler reads(page, "get_media_count", "{}");
  Timer copying;
  fs::create_directories(library / "card");
  for (const fs::directory_entry& photo : fs::directory_iterator(staging)) {
    fs::copy_file(photo.path(), library / "card" / photo.path().filename());
  }
  const double copied = copying.ms();
  // Past the watcher's settle time: its batch runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  const std::optional<double> tag =
      page.ms("add_sorvi_user_tag_cmd", R"({"mediaId":1,"tagValue":"while the watcher works"})");
  const bool indexed = wait_for_count(page, photos + 1, std::chrono::minutes(30)) &&
                       events.wait_for("library-files-changed", [](const Json&) { return true; },
                                       std::chrono::minutes(1), seen);
  const double taken_in = copying.ms() - copied;
  reads.stop();
  print_race(fmt::format("the watcher takes in {} photos", photos), count_alone, reads.samples(),
             reads.unanswered());
  fmt::print("{:<44} {:>8.1f} {:>7} {:>9} {:>9.1f} {:>9.1f} {:>7.1f}\n",
             "  the tag given meanwhile", tag_alone, 1, "", tag.value_or(-1),
             tag.value_or(-1) - tag_alone, tag.value_or(-1) / std::max(tag_alone, 0.01));
  fmt::print("  copied in {:.1f} s; indexed {} s after ({}); sha256sum reads them in {:.1f} s\n",
             copied / 1000, indexed ? fmt::format("{:.1f}", taken_in / 1000) : "not all",
             count_after(page),
             timed_seconds(fmt::format("sha256sum {}/*", quoted(library / "card"))));
}

void filmstrip_case(const Page& page, const fs::path& library, double count_alone,
                    std::int64_t rows_before, const fs::path& scratch) {
  const fs::path clip = library / "clip.mp4";
  if (!run(fmt::format("ffmpeg -y -f lavfi -i testsrc=size=1920x1080:rate=30 -t 90 -c:v libx264 "
                       "-preset ultrafast -pix_fmt yuv420p {}",
                       quoted(clip))) ||
      !wait_for_count(page, rows_before + 1, std::chrono::minutes(5))) {
    fmt::print("no clip; no figures for the filmstrip\n");
    return;
  }
  Sampler reads(page, "get_media_count", "{}");
  Timer made;
  const std::optional<Json> frames = page.call(
      "video_filmstrip_paths", Json{{"path", clip.string()}, {"everySecs", 1.0}}.dump());
  const double own = made.ms();
  reads.stop();
  print_race("a filmstrip of a 90 s 1080p clip", count_alone, reads.samples(), reads.unanswered());
  fs::create_directories(scratch / "frames");
  fmt::print("  {} frames in {:.1f} s; ffmpeg alone makes them in {:.1f} s\n",
             frames ? frames->size() : 0, own / 1000,
             timed_seconds(fmt::format("ffmpeg -y -i {} -vf fps=1 {}/%04d.jpg", quoted(clip),
                                       quoted(scratch / "frames"))));
}

void places_case(const Page& page, double count_alone) {
  std::optional<Json> settings = page.call("get_settings", "{}");
  if (!settings) return;
  (*settings)["placeNamesOnlineLookup"] = true;
  page.call("save_settings", Json{{"settings", *settings}}.dump());
  Json labels = Json::array();
  for (int i = 1; i <= 6; ++i) labels.push_back(fmt::format("Bench place {} {}", i, ::getpid()));
  Sampler reads(page, "get_media_count", "{}");
  Timer resolving;
  const std::optional<Json> found =
      page.call("resolve_place_coordinates", Json{{"labels", labels}}.dump());
  const double own = resolving.ms();
  reads.stop();
  print_race("six place look-ups", count_alone, reads.samples(), reads.unanswered());
  fmt::print("  {} places resolved in {:.1f} s (the service's pace: 1.1 s each)\n",
             found ? found->size() : 0, own / 1000);
}

// Forty boxes from two tabs (twenty warnings each), none answered; then a read, and the
// answer to the first box. A door that holds a thread per box gets them one request
// each, on threads of their own, as the page's requests would wait.
void boxes_case(const Page& page, double count_alone) {
  EventLog first_tab(page);
  EventLog second_tab(page);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::thread> waiting;
  std::optional<std::uint64_t> first_box;
  int refused = 0;
  for (int tab = 0; tab < 2; ++tab) {
    for (int warning = 0; warning < 20; ++warning) {
      const std::string box =
          Json{{"message", fmt::format("warning {}", warning)}, {"kind", "warning"}}.dump();
      int status = 0;
      const std::optional<std::string> opened =
          page.post("/dialog/open", box, std::chrono::seconds(10), &status);
      if (status == 404) {
        waiting.emplace_back([&page, box] {
          page.post("/plugin/dialog/message", box, std::chrono::seconds(60));
        });
        continue;
      }
      if (status == 429) ++refused;
      if (status == 200 && opened && !first_box) {
        first_box = Json::parse(*opened)["id"].get<std::uint64_t>();
      }
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> reads;
  int unanswered = 0;
  for (int i = 0; i < 5; ++i) {
    if (const std::optional<double> ms = page.ms("get_media_count", "{}")) {
      reads.push_back(*ms);
    } else {
      ++unanswered;
    }
  }
  print_race("40 unanswered boxes in two tabs", count_alone, reads, unanswered);
  if (first_box) {
    Timer answering;
    int status = 0;
    page.post("/dialog/answer", Json{{"id", *first_box}, {"answer", true}}.dump(),
              std::chrono::seconds(20), &status);
    fmt::print("  the answer to a box: {} in {:.1f} ms; {} of 40 refused for too many waiting\n",
               status, answering.ms(), refused);
  } else {
    fmt::print("  boxes held a request each; nothing waits for their answer here\n");
  }
  for (std::thread& box : waiting) box.detach();  // ended with the served program
}

// Eight keystrokes of a search, each asking for its months 150 ms after the one before; a
// page that drops superseded asks closes their connections. Then a grid page is timed.
void keystrokes_case(const Page& page, bool drop) {
  const std::string grid_page = R"({"req":{"month":"2019-07","offset":0,"limit":100,)"
                                R"("sortBy":"captured_at","ascending":false,)"
                                R"("scope":{"filter":{}}}})";
  const double alone = median_ms(page, "get_media_month_page", grid_page, 9);
  const std::string typed = "zebrafis";
  std::vector<std::unique_ptr<httplib::Client>> asks;
  std::vector<std::thread> answers;
  for (std::size_t n = 1; n <= typed.size(); ++n) {
    if (drop && !asks.empty()) asks.back()->stop();
    auto& client = asks.emplace_back(std::make_unique<httplib::Client>("127.0.0.1", page.port()));
    client->set_read_timeout(std::chrono::minutes(5));
    const Json search = {{"text", typed.substr(0, n)}, {"hits", Json::array()}};
    const std::string scope =
        Json{{"req", {{"filter", Json::object()}, {"search", search}}}}.dump();
    answers.emplace_back([client = client.get(), scope, cookie = page.cookie()] {
      client->Post("/ipc/get_media_months", {{"Cookie", cookie}}, scope, "application/json");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  std::vector<double> reads;
  int unanswered = 0;
  if (const std::optional<double> ms = page.ms("get_media_month_page", grid_page)) {
    reads.push_back(*ms);
  } else {
    ++unanswered;
  }
  print_race(drop ? "8 search keystrokes, superseded ones dropped"
                  : "8 search keystrokes, none dropped",
             alone, reads, unanswered);
  for (std::thread& answer : answers) answer.join();
}

// Sorvi's catalogue of `rows` synthetic media rows in `data_dir`; with
// SORVI_BENCH_CATALOGUE naming a file, a copy of it when it exists (kept there when not).
bool make_catalogue(const fs::path& data_dir, int rows) {
  const char* kept = std::getenv("SORVI_BENCH_CATALOGUE");
  fs::create_directories(data_dir);
  if (kept && fs::exists(kept)) {
    fs::copy_file(kept, data_dir / "sorvi.db");
    return true;
  }
  Result<AppState> fresh = app::open_app_state(data_dir);
  if (!fresh) {
    fmt::print(stderr, "{}\n", fresh.error().full_text());
    return false;
  }
  Timer build;
  bench::build_catalogue(*fresh->db->lock_or_panic(), rows);
  fmt::print("\ncatalogue: {} media rows built in {:.1f} s\n", rows, build.ms() / 1000);
  if (kept) fs::copy_file(data_dir / "sorvi.db", kept);
  return true;
}

// A local geocoder that answers every search at once, and the environment that points
// the served program at it.
class LocalGeocoder {
 public:
  LocalGeocoder() {
    server_.Get("/search", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"lat":"60.17","lon":"24.94"}])", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LocalGeocoder() {
    server_.stop();
    thread_.join();
  }
  std::string environment() const {
    return fmt::format("SORVI_GEOCODER_URL=http://127.0.0.1:{}", port_);
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const char* program = std::getenv("SORVI_BENCH_PROGRAM");
  const fs::path sorvi = program ? program : SORVI_PROGRAM;
  std::string folder = (fs::temp_directory_path() / "sorvi-lanes-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  const fs::path scratch = folder;
  const fs::path data = scratch / "data";
  const fs::path library = scratch / "library";
  const fs::path staging = scratch / "staging";
  fs::create_directories(library);
  fs::create_directories(data);
  fmt::print("sorvi: {}\nmaking {} photos...\n", sorvi.string(), photos);
  if (!make_photos(staging, photos)) return 1;
  const LocalGeocoder geocoder;
  {
    bench::ServedSorvi served(sorvi, data, {geocoder.environment()});
    const auto session = served.session();
    if (!session) return 1;
    const Page page(session->first, session->second);
    EventLog events(page);
    fs::copy_file(staging / "IMG_0000.JPG", library / "first.jpg");
    page.call("add_library_folder", Json{{"path", library.string()}}.dump());
    page.call("start_scan", Json{{"paths", {library.string()}}, {"sessionId", "first"}}.dump());
    events.wait_for("scan-done", [](const Json&) { return true; }, std::chrono::minutes(1));
    const double count_alone = median_ms(page, "get_media_count", "{}");
    print_header();
    watcher_case(page, events, library, staging, photos, count_alone);
    filmstrip_case(page, library, count_alone, photos + 1, scratch);
    places_case(page, count_alone);
    boxes_case(page, count_alone);
  }
  fs::remove_all(staging);
  // Moved while Sorvi is closed: the scan finds the rows gone and the files new.
  fs::create_directories(library / "moved");
  for (const fs::directory_entry& photo : fs::directory_iterator(library / "card")) {
    fs::rename(photo.path(), library / "moved" / photo.path().filename());
  }
  {
    bench::ServedSorvi served(sorvi, data);
    const auto session = served.session();
    if (!session) return 1;
    const Page page(session->first, session->second);
    EventLog events(page);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double list_alone = median_ms(page, "list_operation_manifests", "{}");
    Sampler reads(page, "list_operation_manifests", "{}");
    Timer scanning;
    page.call("start_scan", Json{{"paths", {library.string()}}, {"sessionId", "moved"}}.dump());
    events.wait_for("scan-seeded", [](const Json&) { return true; }, std::chrono::minutes(30));
    const double settled = scanning.ms();
    reads.stop();
    print_race(fmt::format("a scan settles {} moved photos (operations)", photos), list_alone,
               reads.samples(), reads.unanswered());
    events.wait_for("scan-done", [](const Json&) { return true; }, std::chrono::minutes(30));
    fmt::print("  settled and seeded in {:.1f} s; sha256sum reads them in {:.1f} s\n",
               settled / 1000,
               timed_seconds(fmt::format("sha256sum {}/*", quoted(library / "moved"))));
  }
  fs::remove_all(library);
  const fs::path big = scratch / "big";
  if (rows > 0 && make_catalogue(big, rows)) {
    bench::ServedSorvi served(sorvi, big);
    const auto session = served.session();
    if (session) {
      const Page page(session->first, session->second);
      fmt::print("\nat {} rows:\n", rows);
      keystrokes_case(page, false);
      keystrokes_case(page, true);
    }
  }
  std::error_code ignored;  // a folder left in /tmp is no reason to fail a benchmark
  fs::remove_all(scratch, ignored);
  return 0;
}
