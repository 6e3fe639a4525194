#pragma once
// The enrichment tests' world: a fresh catalogue, a fake on-device AI, a local
// geocoding service with a pacer that never waits, a recording event sink and a clock
// that moves only when a test says so.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "base/recording_event_sink.h"
#include "core/db/catalog_fixture.h"
#include "core/enrich/enrichment_job.h"
#include "core/enrich/fake_enrichment_ai.h"
#include "testing/fake_geocoder.h"
#include "testing/tool_run.h"

namespace sorvi::enrich::testing {

using namespace std::chrono_literals;
using sorvi::testing::FakeGeocoder;
using sorvi::testing::GeocoderAnswer;

inline places::GeocoderOptions local_geocoder_options(const FakeGeocoder& service) {
  places::GeocoderOptions options;
  options.base_url = service.base();
  options.allow_loopback_http = true;
  options.read_timeout = 500ms;
  return options;
}

class EnrichmentTest : public db::testing::CatalogTest {
 protected:
  EnrichmentTest() {
    ai_.catalogue = &db_;
    ai_.frame_picture = picture("frame.jpg", "xc:orange");
    service_.answer_with([](const std::string& target) -> GeocoderAnswer {
      if (target.starts_with("/reverse"))
        return {.body = R"({"address":{"country":"France","city":"Paris"}})"};
      return {.body = "[]"};
    });
    // The user has turned online place look-ups on; the runs without them turn it off.
    setting("place_names_online_lookup", "true");
  }

  Result<EnrichmentOutcome> run(EnrichmentMode mode) {
    const EnrichmentServices services{.ai = ai_, .geocoder = geocoder_, .events = events_,
                                      .now = [this] { return now_ += clock_step_; }};
    return run_enrichment(db_, dir_.path(), dir_ / "thumbs", "e1", mode, services);
  }

  // Runs and fails the test when the run fails.
  EnrichmentOutcome run_ok(EnrichmentMode mode) {
    Result<EnrichmentOutcome> outcome = run(mode);
    EXPECT_TRUE(outcome) << outcome.error().full_text();
    return outcome.value_or(EnrichmentOutcome{});
  }

  // Stores a setting as the settings screen would.
  void setting(std::string_view key, std::string_view value) {
    sql(fmt::format("INSERT OR REPLACE INTO settings (key, value) VALUES ('{}', '{}')", key,
                    value));
  }

  // A picture in the library folder, made by ImageMagick from `source` ("xc:red",
  // "gradient:", ...) at 64 x 48.
  std::filesystem::path picture(const std::string& name, const std::string& source) {
    const std::filesystem::path path = dir_ / "library" / name;
    std::filesystem::create_directories(path.parent_path());
    sorvi::testing::make_picture(path, {"-size", "64x48", source});
    return path;
  }

  // A catalogue row for a file in the library folder; `edit` sets its fields.
  std::int64_t item(const std::string& name, const std::function<void(MediaItem&)>& edit = {}) {
    MediaItem row = db::testing::photo((dir_ / "library" / name).string());
    if (edit) edit(row);
    return add(row);
  }

  MediaItem row(std::int64_t id) {
    Result<std::optional<MediaItem>> found = db::get_media_item_by_id(db_, id);
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : MediaItem{};
  }

  // The events so far, one line each: "done/total text" for progress (the library
  // folder left out of paths), "done PAYLOAD" for the end. Every progress event is
  // checked for the session and the phase.
  std::vector<std::string> event_lines() {
    std::vector<std::string> lines;
    const std::string folder = (dir_ / "library").string() + "/";
    for (const RecordedEvent& event : events_.events()) {
      if (event.name == "enrichment-done") {
        lines.push_back("done " + event.payload_json);
        continue;
      }
      EXPECT_EQ(event.name, "enrichment-progress");
      const Json payload = parse_json_text(event.payload_json).value();
      EXPECT_EQ(payload["sessionId"], "e1");
      EXPECT_EQ(payload["phase"], "enrich");
      std::string text = payload["currentPath"].get<std::string>();
      if (text.starts_with(folder)) text = text.substr(folder.size());
      lines.push_back(fmt::format("{}/{} {}", payload["done"].get<std::uint64_t>(),
                                  payload["total"].get<std::uint64_t>(), text));
    }
    return lines;
  }

  FakeEnrichmentAi ai_;
  FakeGeocoder service_;
  places::RequestPacer pacer_{0ms};
  places::Geocoder geocoder_{local_geocoder_options(service_), pacer_};
  RecordingEventSink events_;
  SteadyClock::time_point now_ = SteadyClock::time_point() + 1h;
  // How far the clock moves on each reading; none by default, so that only the first
  // and the last item get their per-item event.
  std::chrono::milliseconds clock_step_{0};
};

}  // namespace sorvi::enrich::testing
