/*
 * Runs the whole enrichment job against a scripted AI and a local geocoder, and checks how a run
 * ends: on success, partial success, failure, a catalogue that will not open, and a panic. A test
 * claims the shared running flag, hands the release to the run, then reads the recorded events.
 * Whatever the ending, the flag has to be clear by the time "enrichment-done" goes out, and these
 * tests expect that event once.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/job_flags.h"
#include "base/panic.h"
#include "core/enrich/enrichment_fixture.h"

namespace sorvi::enrich {
namespace {

using testing::EnrichmentTest;
using testing::FakeEnrichmentAi;

// Records, with each "enrichment-done", whether the running flag was still set.
class FlagWatchingSink final : public RecordingEventSink {
 public:
  Status emit(std::string_view event, std::string payload) override {
    // Sampled while the event is being sent: a look at the flag after the run has returned could
    // not tell which of the two came first.
    if (event == "enrichment-done") flag_set_at_done.push_back(enrichment_running_flag().is_set());
    return RecordingEventSink::emit(event, std::move(payload));
  }
  std::vector<bool> flag_set_at_done;
};

class EnrichmentThread : public EnrichmentTest {
 protected:
  EnrichmentJob job(std::shared_ptr<EnrichmentAi> ai) {
    // The job gets the catalogue as a path and opens it itself, so items must be stored in that
    // file before the run starts.
    return EnrichmentJob{.catalogue_path = dir_ / "sorvi.db",
                         .data_dir = dir_.path(),
                         .session_id = "e1",
                         .mode = EnrichmentMode::kFull,
                         .events = sink_,
                         .ai = std::move(ai),
                         .geocoder = std::make_shared<places::Geocoder>(
                             testing::local_geocoder_options(service_), pacer_)};
  }
  // Stands in for the caller of a run, which must own the flag before starting. The claim fails if
  // an earlier test left the flag set.
  JobFlagRelease claim() {
    EXPECT_TRUE(enrichment_running_flag().try_claim());
    return JobFlagRelease(enrichment_running_flag());
  }
  std::vector<std::string> done_payloads() const { return sink_->payloads_of("enrichment-done"); }

  std::shared_ptr<FlagWatchingSink> sink_ = std::make_shared<FlagWatchingSink>();
};

TEST_F(EnrichmentThread, ASuccessfulRunClearsItsFlagBeforeItsOneDoneEvent) {
  item("a.jpg", [](MediaItem& m) { m.gps_lat = 1; m.gps_lon = 2; });
  auto ai = std::make_shared<FakeEnrichmentAi>();
  ai->matched = 2;
  run_enrichment_thread(job(ai), claim());
  EXPECT_EQ(done_payloads(),
            std::vector<std::string>{
                R"({"mediaTotal":1,"photosTotal":1,"facesRan":1,"clipRan":1,)"
                R"("placesRan":1,"matchedFaces":2,"sessionId":"e1","ok":true})"});
  // One element that is false proves two things: a single done event was sent, and the flag was
  // already clear.
  EXPECT_EQ(sink_->flag_set_at_done, std::vector<bool>{false});
  EXPECT_EQ(sink_->events().back().name, "enrichment-done");
}

TEST_F(EnrichmentThread, ARunThatCouldNotDoEverythingSaysWhatAndWhy) {
  setting("place_names_online_lookup", "false");
  item("a.jpg", [](MediaItem& m) { m.gps_lat = 1; m.gps_lon = 2; });
  item("b.jpg");
  auto ai = std::make_shared<FakeEnrichmentAi>();
  // More failures than two photos can use up, so no face worker ever starts. Both photos count as
  // failed for faces while their scene analysis still runs, and the run as a whole stays ok. Only
  // a.jpg has coordinates, hence one offline place.
  ai->failing_face_starts = 1000;
  run_enrichment_thread(job(ai), claim());
  EXPECT_EQ(done_payloads(),
            std::vector<std::string>{
                R"({"mediaTotal":2,"photosTotal":2,"facesRan":0,"clipRan":2,)"
                R"("placesRan":0,"matchedFaces":0,"facesFailed":2,)"
                R"("facesFailure":"the face worker did not start: face worker did not report ready",)"
                R"("placesOffline":1,"sessionId":"e1","ok":true})"});
}

TEST_F(EnrichmentThread, AFailedRunReportsItsOutermostMessage) {
  item("a.jpg");
  auto ai = std::make_shared<FakeEnrichmentAi>();
  // An error of two layers: the done event carries only the outer context, while the log line has
  // the outer text followed by its cause.
  ai->models = fail(error_with_context("download YuNet ONNX", AppError("HTTP status 404")));
  ::testing::internal::CaptureStderr();
  run_enrichment_thread(job(ai), claim());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(done_payloads(), std::vector<std::string>{
                                 R"({"sessionId":"e1","ok":false,"error":"download YuNet ONNX"})"});
  EXPECT_EQ(sink_->flag_set_at_done, std::vector<bool>{false});
  EXPECT_NE(log.find("sorvi: library_enrich: download YuNet ONNX: HTTP status 404\n"),
            std::string::npos);
}

TEST_F(EnrichmentThread, ACatalogueThatCannotBeOpenedGivesOnlyTheDoneEvent) {
  EnrichmentJob unopenable = job(std::make_shared<FakeEnrichmentAi>());
  // A folder stands where the catalogue file should be.
  unopenable.catalogue_path = dir_ / "folder.db";
  std::filesystem::create_directories(unopenable.catalogue_path);
  ::testing::internal::CaptureStderr();
  run_enrichment_thread(unopenable, claim());
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(sink_->events().size(), 1u);
  const Json done = parse_json_text(done_payloads().at(0)).value();
  EXPECT_EQ(done["sessionId"], "e1");
  EXPECT_EQ(done["ok"], false);
  EXPECT_FALSE(done["error"].get<std::string>().empty());
  EXPECT_FALSE(enrichment_running_flag().is_set());
  // This prefix differs from the "library_enrich" one of a run that failed later, so the log shows
  // that the catalogue was never opened.
  EXPECT_TRUE(log.starts_with("sorvi: enrichment open db: ")) << log;
}

TEST_F(EnrichmentThread, APanicInsideStillClearsTheFlagAndEndsWithDone) {
  item("a.jpg");
  auto ai = std::make_shared<FakeEnrichmentAi>();
  // Needed although the callback ignores its argument: the fake dereferences this pointer to make
  // the call, and it is null by default.
  ai->catalogue = &db_;
  ai->on_models = [](db::CatalogDb&) { panic("boom"); };
  // The panic is passed on to the caller, but only after the done event has been sent and the flag
  // cleared.
  EXPECT_THROW(run_enrichment_thread(job(ai), claim()), Panic);
  EXPECT_EQ(done_payloads(),
            std::vector<std::string>{
                R"({"sessionId":"e1","ok":false,)"
                R"("error":"enrichment stopped by an internal error: boom"})"});
  EXPECT_FALSE(enrichment_running_flag().is_set());
}

TEST_F(EnrichmentThread, StartsOnAThreadOfItsOwn) {
  item("a.jpg");
  start_enrichment_thread(job(std::make_shared<FakeEnrichmentAi>()), claim());
  // The test holds nothing to join, so this event is its only sign that the run has reached its
  // end.
  ASSERT_TRUE(sink_->wait_for("enrichment-done", std::chrono::minutes(1)));
  // The flag is cleared before the event is sent.
  EXPECT_FALSE(enrichment_running_flag().is_set());
}

}  // namespace
}  // namespace sorvi::enrich
