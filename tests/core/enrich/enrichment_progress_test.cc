/*
 * Checks how enrichment progress events are thinned out and worded, and which steps a mode and the
 * settings switch on. Both tests run a table of cases with no catalogue, geocoder or AI. The first
 * moves a hand-set clock and counts what reaches a recording sink; the second compares whole
 * StepSwitches values.
 */
#include "core/enrich/enrichment_progress.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json_codec.h"
#include "base/recording_event_sink.h"
#include "core/enrich/step_switches.h"

namespace sorvi::enrich {
namespace {

using namespace std::chrono_literals;

TEST(EnrichmentProgress, ItemEventsComeAtMostEveryQuarterSecondMessagesWhenever) {
  RecordingEventSink events;
  SteadyClock::time_point now = SteadyClock::time_point() + 1h;
  const SteadyClock::time_point start = now;
  // The clock callback reads `now` by reference, so assigning `now` in the loop moves the time
  // that the progress object sees.
  EnrichmentProgress progress(events, "s", [&] { return now; });
  struct Step {
    std::chrono::milliseconds at;  // since the start
    const char* what;              // "item" or "message"
    std::uint64_t done;
    bool sent;
  };
  // Items at 100 and 249 ms are dropped because one went out at 0 ms; the one at 250 ms is sent.
  // The message at 200 ms does not restart that wait. The item at 460 ms comes only 210 ms after
  // the last one sent, but goes out because 10 of 10 are done.
  const Step steps[] = {
      {0ms, "message", 0, true},  {0ms, "item", 1, true},     {100ms, "item", 2, false},
      {200ms, "message", 2, true}, {249ms, "item", 3, false}, {250ms, "item", 4, true},
      {400ms, "item", 5, false},   {450ms, "item", 6, false}, {460ms, "item", 10, true},
  };
  std::size_t expected = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(fmt::format("{} at {} ms", step.what, step.at.count()));
    now = start + step.at;
    if (std::string_view(step.what) == "item") {
      progress.item_handled(step.done, 10, fmt::format("/p{}.jpg", step.done));
    } else {
      progress.message(step.done, 10, EnrichmentStatus::kFaceModelsReady);
    }
    expected += step.sent;
    // Stops at the first mismatch, since one event too many or too few would put every later count
    // off as well.
    ASSERT_EQ(events.events().size(), expected);
  }
  const std::vector<std::string> payloads = events.payloads_of("enrichment-progress");
  // A status carries its English text and its code; an item its path and no code.
  EXPECT_EQ(payloads[0], R"({"sessionId":"s","phase":"enrich","done":0,"total":10,)"
                         R"("currentPath":"Face models ready.","itemsPerSec":0.0,)"
                         R"("code":"face_models_ready"})");
  // No time has passed: the rate divides by a thousandth of a second.
  EXPECT_EQ(payloads[1], R"({"sessionId":"s","phase":"enrich","done":1,"total":10,)"
                         R"("currentPath":"/p1.jpg","itemsPerSec":1000.0,"code":null})");
  EXPECT_EQ(parse_json_text(payloads[3]).value()["itemsPerSec"], 16.0);  // 4 in 0.25 s
  EXPECT_EQ(parse_json_text(payloads[4]).value()["currentPath"], "/p10.jpg");
}

TEST(StepSwitches, FollowTheModeAndTheSettings) {
  struct Case {
    EnrichmentMode mode;
    bool scanning, faces, scenes;
    StepSwitches expected;
  };
  using M = EnrichmentMode;
  // Final matching follows the face setting but not the scanning one: with scanning off, kFull
  // keeps places and final matching, and kPeople keeps final matching alone.
  const Case cases[] = {
      {M::kFull, true, true, true,
       {.faces = true, .scenes = true, .places = true, .final_matching = true}},
      {M::kFull, false, true, true, {.places = true, .final_matching = true}},
      {M::kFull, true, false, true, {.scenes = true, .places = true}},
      {M::kFull, true, true, false, {.faces = true, .places = true, .final_matching = true}},
      {M::kPlaces, true, true, true, {.places = true}},
      {M::kPeople, true, true, true, {.faces = true, .final_matching = true}},
      {M::kPeople, false, true, true, {.final_matching = true}},
      {M::kScenes, true, true, true, {.scenes = true}},
      {M::kScenes, true, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} scanning={} faces={} scenes={}", mode_log_name(c.mode), c.scanning,
                             c.faces, c.scenes));
    db::AppSettings settings;
    settings.local_photo_scanning = c.scanning;
    settings.face_grouping_enabled = c.faces;
    settings.scene_analysis_enabled = c.scenes;
    EXPECT_EQ(step_switches(c.mode, settings), c.expected);
  }
}

}  // namespace
}  // namespace sorvi::enrich
