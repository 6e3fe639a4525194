/*
 * Drives run_enrichment from start to end against a fresh catalogue, a fake AI and a local
 * geocoder. A test first adds its rows and sets the faults the fake shall show, then runs, then
 * compares the outcome counts, the ordered AI calls, the event lines, the log or the stored rows.
 * Rows are looked up by id on the understanding that a new catalogue numbers them 1, 2, 3 in the
 * order they were added, which is also the order the run takes them in. The fake's calls and the
 * recorded events pile up over runs, so a test with several runs clears or measures them in
 * between.
 */
#include "core/enrich/enrichment_job.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/enrich/enrichment_fixture.h"

namespace sorvi::enrich {
namespace {

using namespace std::chrono_literals;
using testing::EnrichmentTest;
using Lines = std::vector<std::string>;

// One item for every step and one that needs none:
//   a.jpg  photo with coordinates and no country: faces, scenes, reverse look-up
//   b.jpg  photo already done (face count 0, tags "[]", a country)
//   c.mp4  video with a thumbnail on disk: faces, scenes through the thumbnail
//   d.jpg  photo without coordinates, named Paris, France: forward look-up only
class EveryStepLibrary : public EnrichmentTest {
 protected:
  // Of the four items only a.jpg has its file on disk; the video is represented by its thumbnail.
  // Those two pictures are the ones the scene step analyses and rates.
  EveryStepLibrary() {
    picture("a.jpg", "gradient:white-navy");
    item("a.jpg", [](MediaItem& m) {
      m.gps_lat = 60.17;
      m.gps_lon = 24.94;
    });
    item("b.jpg", [](MediaItem& m) {
      // Zero faces and an empty tag list mean "looked at, nothing found", which differs from the
      // unset fields of a.jpg. The coordinates are there to show that a country alone keeps the
      // reverse look-up away.
      m.face_count = 0;
      m.scene_tags = "[]";
      m.gps_lat = 1;
      m.gps_lon = 2;
      m.place_country = "Finland";
    });
    const std::filesystem::path thumbnail = picture("c_thumb.jpg", "xc:gray");
    // No coordinates and no place name, so the places step has nothing to do for this item.
    item("c.mp4", [&](MediaItem& m) {
      m.media_type = "video";
      m.thumbnail_path = thumbnail.string();
    });
    // Two faces and an empty tag list count as done, which leaves the place name as the sole
    // reason to do anything here.
    item("d.jpg", [](MediaItem& m) {
      m.face_count = 2;
      m.scene_tags = "[]";
      m.place_city = "Paris";
      m.place_country = "France";
    });
    ai_.matched = 3;
    // Replaces the fixture's answers. A reverse look-up is answered with one object, a search with
    // a list of hits.
    service_.answer_with([](const std::string& target) -> testing::GeocoderAnswer {
      if (target.starts_with("/reverse"))
        return {.body = R"({"address":{"country":"Finland","city":"Helsinki"}})"};
      return {.body = R"([{"lat":"48.8588897","lon":"2.3200410"}])"};
    });
  }
};

// What one mode is expected to do. The lists are compared whole and in order, so an extra call
// fails as a missing one does, and the outcome fields a case does not name must be zero.
struct ModeCase {
  const char* name;
  EnrichmentMode mode;
  Lines calls;
  Lines events;
  EnrichmentOutcome outcome;
  Lines geocoder_targets;
};

// Shown by its name where the test list names the parameter.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

// The reverse request is for a.jpg and the search for d.jpg, in item order. The comma and the
// space of "Paris, France" are percent-encoded.
const Lines kBothLookUps = {
    "/reverse?format=jsonv2&lat=60.17&lon=24.94&accept-language=en",
    "/search?q=Paris%2C%20France&format=jsonv2&limit=1"};

// EveryStepLibrary is already a gtest fixture, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EveryMode : public EveryStepLibrary, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EveryMode, RunsItsStepsWithItsMessages) {
  const ModeCase& c = GetParam();
  EXPECT_EQ(run_ok(c.mode), c.outcome);
  EXPECT_EQ(ai_.calls, c.calls);
  EXPECT_EQ(event_lines(), c.events);
  EXPECT_EQ(service_.targets(), c.geocoder_targets);
}

// In the full run a.jpg and c.mp4 get faces and scenes, a.jpg and d.jpg places: two of each. The
// scene worker starts when the first item needs it, so its message still says 0/4, after the face
// worker is ready. The clock stands still, which leaves item events for 1/4 and 4/4 alone. Both
// workers are dropped before matching. The other modes are cuts of this: places calls no AI,
// people and scenes send no geocoder request, and scenes does no matching.
INSTANTIATE_TEST_SUITE_P(
    Modes, EveryMode,
    ::testing::Values(
        ModeCase{"full",
                 EnrichmentMode::kFull,
                 {"models", "face start", "faces a.jpg", "clip start", "clip a.jpg", "faces c.mp4",
                  "clip c_thumb.jpg", "clip drop", "face drop", "match 0.35 0.85 500000"},
                 {"0/4 Queued 4 item(s) - loading face models...", "0/4 Face models ready.",
                  "0/4 Processing your library (faces, tags, places per item)...",
                  "0/4 Loading scene-tag AI (first run can take a minute)...", "1/4 a.jpg",
                  "4/4 d.jpg", "4/4 Matching unnamed faces to known people..."},
                 {.media_total = 4, .photos_total = 3, .faces_ran = 2, .clip_ran = 2,
                  .places_ran = 2, .matched_faces = 3},
                 kBothLookUps},
        ModeCase{"places",
                 EnrichmentMode::kPlaces,
                 {},
                 {"0/4 Adding city and country names from GPS...", "1/4 a.jpg", "4/4 d.jpg"},
                 {.media_total = 4, .photos_total = 3, .places_ran = 2},
                 kBothLookUps},
        ModeCase{"people",
                 EnrichmentMode::kPeople,
                 {"models", "face start", "faces a.jpg", "faces c.mp4", "face drop",
                  "match 0.35 0.85 500000"},
                 {"0/4 Queued 4 item(s) - loading face models...", "0/4 Face models ready.",
                  "0/4 Finding faces in each photo...", "1/4 a.jpg", "4/4 d.jpg",
                  "4/4 Matching unnamed faces to known people..."},
                 {.media_total = 4, .photos_total = 3, .faces_ran = 2, .matched_faces = 3},
                 {}},
        ModeCase{"scenes",
                 EnrichmentMode::kScenes,
                 {"clip start", "clip a.jpg", "clip c_thumb.jpg", "clip drop"},
                 {"0/4 Describing scenes and moments...",
                  "0/4 Loading scene-tag AI (first run can take a minute)...", "1/4 a.jpg",
                  "4/4 d.jpg"},
                 {.media_total = 4, .photos_total = 3, .clip_ran = 2},
                 {}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(EveryStepLibrary, AFullRunStoresWhatEachStepFound) {
  run_ok(EnrichmentMode::kFull);
  const MediaItem a = row(1);
  EXPECT_EQ(a.face_count, 1);
  EXPECT_EQ(a.scene_tags, R"([{"label":"beach","score":0.8},{"label":"sunset","score":0.15}])");
  EXPECT_EQ(a.indoor_outdoor, "outdoor");
  // Asserted, because the next line dereferences it.
  ASSERT_TRUE(a.aesthetic_score);  // rated from the picture itself
  EXPECT_GT(*a.aesthetic_score, 3.5);
  EXPECT_EQ(a.place_country, "Finland");
  EXPECT_EQ(a.place_city, "Helsinki");
  EXPECT_EQ(a.capture_kind, "camera");
  // Three floats of four bytes.
  EXPECT_EQ(scalar("SELECT length(clip_embedding) FROM media_items WHERE id = 1"), "12");

  const MediaItem b = row(2);
  // Still zero, where a second pass of the faces step would have stored 1 as for a.jpg.
  EXPECT_EQ(b.face_count, 0);
  EXPECT_EQ(b.scene_tags, "[]");
  // The city stays empty although the item has coordinates, since its country was already known.
  EXPECT_EQ(b.place_city, std::nullopt);

  const MediaItem c = row(3);
  EXPECT_EQ(c.face_count, 1);
  // The video file itself does not exist, so the rating can only come from its thumbnail.
  EXPECT_TRUE(c.scene_tags && c.aesthetic_score);
  EXPECT_EQ(c.place_country, std::nullopt);  // no coordinates, no name

  // The forward look-up changes no row; it fills the place cache.
  EXPECT_EQ(row(4).place_city, "Paris");
  // The key is the place name in lower case. The coordinates are stored as numbers, so the
  // answer's "2.3200410" loses its last zero.
  EXPECT_EQ(scalar("SELECT place_key || ' ' || lat || ' ' || lon FROM place_geocode_cache"),
            "paris, france 48.8588897 2.320041");
}

// The setting stops the two steps that look at pictures. The look-ups for a.jpg and d.jpg and the
// matching of faces already stored do not depend on it.
TEST_F(EveryStepLibrary, LocalPhotoScanningOffStillNamesPlacesAndMatchesStoredFaces) {
  setting("local_photo_scanning", "false");
  EXPECT_EQ(run_ok(EnrichmentMode::kFull),
            (EnrichmentOutcome{.media_total = 4, .photos_total = 3, .places_ran = 2,
                               .matched_faces = 3}));
  // The face models are still asked for, but neither worker is started.
  EXPECT_EQ(ai_.calls, (Lines{"models", "match 0.35 0.85 500000"}));
}

// With no items the run skips models and workers and goes straight to matching, provided that the
// mode includes it and grouping is on.
TEST_F(EnrichmentTest, AnEmptyLibraryOnlyMatchesWhenFaceGroupingIsOn) {
  ai_.matched = 4;
  EXPECT_EQ(run_ok(EnrichmentMode::kFull), (EnrichmentOutcome{.matched_faces = 4}));
  EXPECT_EQ(ai_.calls, (Lines{"match 0.35 0.85 500000"}));
  EXPECT_EQ(event_lines(), (Lines{"0/0 Library is empty - nothing to enrich."}));

  ai_.calls.clear();
  // The fake would still report 4 matches, so an outcome of zeros shows that matching was not
  // asked for.
  EXPECT_EQ(run_ok(EnrichmentMode::kPlaces), EnrichmentOutcome{});
  setting("face_grouping_enabled", "false");
  EXPECT_EQ(run_ok(EnrichmentMode::kFull), EnrichmentOutcome{});
  // One check for the two runs above, neither of which may call the AI.
  EXPECT_TRUE(ai_.calls.empty());
}

TEST_F(EnrichmentTest, SceneAnalysisTakesItemsWithoutTagsAndStoresWhatTheAnswerHolds) {
  struct Row {
    const char* name;
    const char* media_type;
    std::optional<std::string> scene_tags;
    std::optional<std::string> thumbnail;  // "missing" names a file that is not there
    bool analysed;
  };
  // No value, JSON null with or without spaces, and blank text all count as "no tags yet", while
  // "[]" is a finished analysis. For videos, a thumbnail path that is blank or leads nowhere stops
  // the analysis, whereas no path at all lets the run make a thumbnail first.
  const Row rows[] = {
      {"none.jpg", "photo", std::nullopt, std::nullopt, true},
      {"null.jpg", "photo", "null", std::nullopt, true},
      {"spaced_null.jpg", "photo", " null ", std::nullopt, true},
      {"blank.jpg", "photo", "   ", std::nullopt, true},
      {"empty_list.jpg", "photo", "[]", std::nullopt, false},
      {"gone_thumb.mp4", "video", std::nullopt, "missing", false},
      {"blank_thumb.mp4", "video", std::nullopt, "  ", false},
      // The faces step makes its thumbnail from the first frame, in the same run.
      {"no_thumb.mp4", "video", std::nullopt, std::nullopt, true},
      {"sound.wav", "audio", std::nullopt, std::nullopt, false},
  };
  for (const Row& r : rows) {
    item(r.name, [&](MediaItem& m) {
      m.media_type = r.media_type;
      m.scene_tags = r.scene_tags;
      // "missing" becomes a path in the thumbs folder where no file was written; other texts, the
      // blank one included, are stored as they stand.
      if (r.thumbnail)
        m.thumbnail_path = *r.thumbnail == "missing" ? (dir_ / "thumbs" / "gone.jpg").string()
                                                     : *r.thumbnail;
    });
  }
  run_ok(EnrichmentMode::kFull);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    // Entry i has id i + 1, so rows[5], gone_thumb.mp4, is the row 6 looked up after the loop.
    const MediaItem stored = row(static_cast<std::int64_t>(i + 1));
    // No row starts with this field and the fake's analysis fills it, so its presence tells
    // whether the item was analysed.
    EXPECT_EQ(stored.indoor_outdoor.has_value(), rows[i].analysed);
    if (!rows[i].analysed) {
      // A skipped item keeps its tags exactly, "[]" as well as none.
      EXPECT_EQ(stored.scene_tags, rows[i].scene_tags);
    }
  }
  // The video's faces step ran although its thumbnail was missing.
  EXPECT_EQ(row(6).face_count, 1);
  // The scene call names the thumbnail made during the run, not the video. Its position among the
  // calls does not matter here.
  EXPECT_NE(std::find(ai_.calls.begin(), ai_.calls.end(), "clip no_thumb.mp4_512_o3.jpg"),
            ai_.calls.end());
}

TEST_F(EnrichmentTest, AnAnswerDecidesTheCaptureKindEmbeddingAndWhetherAnythingIsStored) {
  item("shot.png");
  item("failed.jpg");
  item("no_embedding.jpg");
  item("no_labels.jpg");
  // An embedding that is present but empty, unlike no_embedding.jpg, whose answer has none. The
  // two must be stored differently.
  ai_.analyses["shot.png"] = {.labels = std::vector<PythonClipLabel>{{"screenshot_ui", 0.9}},
                              .indoor_outdoor = "indoor",
                              .image_embedding = std::vector<float>{}};
  ai_.analyses["failed.jpg"] = {.error = "cannot identify image file"};
  ai_.analyses["no_embedding.jpg"] = {.labels = std::vector<PythonClipLabel>{},
                                      .indoor_outdoor = "outdoor"};
  ai_.analyses["no_labels.jpg"] = {.indoor_outdoor = "outdoor"};
  ::testing::internal::CaptureStderr();
  // shot.png and no_embedding.jpg count; the answer with an error and the one without a labels
  // list do not.
  EXPECT_EQ(run_ok(EnrichmentMode::kScenes).clip_ran, 2u);
  const std::string log = ::testing::internal::GetCapturedStderr();

  const MediaItem shot = row(1);
  EXPECT_EQ(shot.capture_kind, "screenshot");
  EXPECT_EQ(shot.scene_tags, R"([{"label":"screenshot_ui","score":0.9}])");
  EXPECT_EQ(shot.aesthetic_score, std::nullopt);  // the file is not there to rate
  // quote() tells an empty blob, X'', from a missing one, NULL; a length or a plain read could
  // blur the two.
  EXPECT_EQ(scalar("SELECT quote(clip_embedding) FROM media_items WHERE id = 1"), "X''");

  // A failed analysis leaves the tags unset, so the item still counts as one without tags on a
  // later run.
  EXPECT_EQ(row(2).scene_tags, std::nullopt);
  EXPECT_NE(log.find("[enrich] clip path=" + (dir_ / "library" / "failed.jpg").string() +
                     " err: cannot identify image file\n"),
            std::string::npos)
      << log;

  // An empty labels list is a valid analysis, in contrast to the missing list of row 4.
  EXPECT_EQ(row(3).scene_tags, "[]");
  EXPECT_EQ(row(3).capture_kind, "camera");
  EXPECT_EQ(scalar("SELECT quote(clip_embedding) FROM media_items WHERE id = 3"), "NULL");

  // An answer without a labels list is no analysis: nothing is stored.
  EXPECT_EQ(row(4).scene_tags, std::nullopt);
  EXPECT_EQ(row(4).indoor_outdoor, std::nullopt);
}

// The two workers fail on different photos, so that losing one can be seen not to disturb the
// other.
TEST_F(EnrichmentTest, AWorkerThatDiesIsDroppedAndTheNextItemStartsANewOne) {
  for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}) item(name);
  ai_.face_worker_dies_on = {"p2.jpg"};
  ai_.clip_worker_dies_on = {"p3.jpg"};
  ai_.face_errors["p4.jpg"] = "decode image: truncated";  // keeps its worker
  ::testing::internal::CaptureStderr();
  // p2 goes to both workers while p1 is stored. The face worker dies on it and is dropped, so p3
  // is sent ahead to the scene worker alone, and its faces wait for a new worker in p3's own turn.
  // The scene worker then dies on p3, and the same happens to it for p4.
  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kFull);
  const std::string log = ::testing::internal::GetCapturedStderr();

  // The next photo is asked for while one is stored, by the workers that run: a worker
  // that died is started again in the next item's own turn.
  EXPECT_EQ(ai_.calls,
            (Lines{"models", "face start", "faces p1.jpg", "clip start", "clip p1.jpg",  //
                   "faces p2.jpg", "clip p2.jpg",                                       //
                   "face drop", "clip p3.jpg",                                          //
                   "face start", "faces p3.jpg", "clip drop", "faces p4.jpg",           //
                   "clip start", "clip p4.jpg",                                         //
                   "clip drop", "face drop", "match 0.35 0.85 500000"}));
  // Faces were found for p1 and p3: p2 killed the worker and p4 was answered with an error. Scenes
  // failed for p3 alone.
  EXPECT_EQ(outcome.faces_ran, 2u);
  EXPECT_EQ(outcome.clip_ran, 3u);
  // The photo that killed a worker is not tried again in this run, so its field stays unset.
  EXPECT_EQ(row(2).face_count, std::nullopt);
  EXPECT_EQ(row(3).scene_tags, std::nullopt);
  const Lines events = event_lines();
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "0/4 Loading scene-tag AI (first run can take a minute)..."),
            1);
  // The second start falls in p4's turn, when three of the four items are done.
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "3/4 Loading scene-tag AI (first run can take a minute)..."),
            1);
  // The totals agree with the single errors: faces failed for media 2 and 4, scenes for media 3.
  for (const char* line : {"[enrich] faces media_id=2 err: face worker exited unexpectedly\n",
                           "[enrich] clip media_id=3 err: CLIP worker exited unexpectedly\n",
                           "[enrich] faces media_id=4 err: decode image: truncated\n",
                           "[enrich] done faces_ran=2 clip_ran=3 places_ran=0 matched=0\n",
                           "[enrich] failed faces=2 clip=1 places=0\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

// A worker stopped at a limit (it hung, or flooded) is a failed worker: dropped, and the
// next item starts a new one. One stopped on three items in a row, with no answer
// between, is given up on for the rest of the run, which still ends.
TEST_F(EnrichmentTest, AStoppedWorkerIsDroppedAndOneThatKeepsStoppingIsGivenUp) {
  for (int i = 1; i <= 7; ++i) item(fmt::format("p{}.jpg", i));
  // The answer for p3 stands between the stop on p2 and those on p4, p5 and p6, so the row of
  // stops begins again at p4 and reaches three at p6.
  ai_.face_worker_stopped_on = {"p2.jpg", "p4.jpg", "p5.jpg", "p6.jpg"};
  ai_.clip_worker_stopped_on = {"p2.jpg"};
  ::testing::internal::CaptureStderr();
  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kFull);
  const std::string log = ::testing::internal::GetCapturedStderr();

  // One worker serves p1 and p2, the next p3 and p4, then one each for p5 and p6. After that p7 is
  // not sent at all.
  EXPECT_EQ(std::count(ai_.calls.begin(), ai_.calls.end(), "face start"), 4);
  EXPECT_EQ(std::count(ai_.calls.begin(), ai_.calls.end(), "faces p7.jpg"), 0);
  EXPECT_EQ(std::count(ai_.calls.begin(), ai_.calls.end(), "clip start"), 2);
  EXPECT_EQ(outcome.faces_ran, 2u);  // p1 and p3
  // All but p2: giving up the face worker does not stop the scene step.
  EXPECT_EQ(outcome.clip_ran, 6u);
  for (const char* line :
       {"[enrich] faces media_id=2 err: face worker did not answer within 300 s; it was stopped\n",
        "[enrich] clip media_id=2 err: CLIP worker did not answer within 300 s; it was stopped\n",
        "[enrich] face worker was stopped 3 times in a row; no faces this run\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

// Here the request cannot even be written, in contrast to a worker that takes the photo and then
// dies. The call for p2 is recorded all the same, and the worker is dropped before p3 is sent
// ahead, so p3 goes to the face worker alone.
TEST_F(EnrichmentTest, AWorkerThatEndsBeforeTheNextPhotoIsSentIsStartedAgainInThatPhotosTurn) {
  for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"}) item(name);
  ai_.clip_input_closed_on = {"p2.jpg"};  // asked while p1 is stored
  ::testing::internal::CaptureStderr();
  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kFull);
  const std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(ai_.calls, (Lines{"models", "face start", "faces p1.jpg", "clip start", "clip p1.jpg",
                              "faces p2.jpg", "clip p2.jpg", "clip drop", "faces p3.jpg",
                              "clip start", "clip p3.jpg", "clip drop", "face drop",
                              "match 0.35 0.85 500000"}));
  EXPECT_EQ(outcome.faces_ran, 3u);
  // p1 and p3. The new worker is not given p2 again, whose scene step counts as failed.
  EXPECT_EQ(outcome.clip_ran, 2u);
  EXPECT_EQ(row(2).scene_tags, std::nullopt);
  // The new worker's message comes in p3's turn, after p2 was reported.
  const Lines events = event_lines();
  // The first three events, up to the one that says the library is being processed, are the same
  // as in any full run and are left out.
  EXPECT_EQ(std::vector(events.begin() + 3, events.end()),
            (Lines{"0/3 Loading scene-tag AI (first run can take a minute)...", "1/3 p1.jpg",
                   "2/3 Loading scene-tag AI (first run can take a minute)...", "3/3 p3.jpg",
                   "3/3 Matching unnamed faces to known people..."}));
  EXPECT_NE(log.find("[enrich] clip media_id=2 err: CLIP worker exited unexpectedly: write CLIP "
                     "worker request: Broken pipe\n"),
            std::string::npos)
      << log;
}

// A start is tried once per item until it works or has failed three times. When the third works,
// p1 and p2 have failed and p3 to p6 succeed, 4 and 2. When none works, p4 to p6 fail without a
// further try, which makes 6.
TEST_F(EnrichmentTest, WorkersThatWillNotStartAreGivenUpAfterAFewTries) {
  struct Case {
    const char* name;
    int failing_starts;
    std::size_t starts;  // of each worker
    std::uint64_t ran;   // items of each step
    std::uint64_t failed;
  };
  for (const Case& c :
       {Case{"never starts", 1000, 3, 0, 6}, Case{"starts on the third try", 2, 3, 4, 2}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture, so the rows and calls of the first must go before the second
    // begins.
    sql("DELETE FROM media_items");
    for (int i = 1; i <= 6; ++i) item(fmt::format("p{}.jpg", i));
    ai_.calls.clear();
    // Both workers fail alike, so one set of expected numbers serves for both.
    ai_.failing_face_starts = ai_.failing_clip_starts = c.failing_starts;
    ::testing::internal::CaptureStderr();
    const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kFull);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(ai_.calls.begin(), ai_.calls.end(), "face start"), c.starts);
    EXPECT_EQ(std::count(ai_.calls.begin(), ai_.calls.end(), "clip start"), c.starts);
    EXPECT_EQ(outcome.faces_ran, c.ran);
    EXPECT_EQ(outcome.clip_ran, c.ran);
    // The run says what it could not do instead of a quiet count of zero.
    EXPECT_EQ(outcome.faces_failed, c.failed);
    EXPECT_EQ(outcome.clip_failed, c.failed);
    // The reason is kept even in the case where a later start worked, because two items had failed
    // by then.
    EXPECT_EQ(outcome.faces_failure, "the face worker did not start: face worker did not report ready");
    EXPECT_NE(log.find("[enrich] face worker spawn err: face worker did not report ready\n"),
              std::string::npos);
    // The line about giving up must be there when no start worked and must be absent when the
    // third did.
    EXPECT_EQ(log.find("no faces this run") != std::string::npos, c.ran == 0) << log;
  }
}

TEST_F(EnrichmentTest, AFailedFaceModelDownloadEndsTheRunBeforeTheFirstItem) {
  item("a.jpg");
  item("b.jpg");
  ai_.models = fail(error_with_context("download YuNet ONNX", AppError("HTTP status 404")));
  Result<EnrichmentOutcome> outcome = run(EnrichmentMode::kFull);
  ASSERT_FALSE(outcome);
  // plain_text() gives the outer context and leaves out the HTTP status it was wrapped around.
  EXPECT_EQ(outcome.error().plain_text(), "download YuNet ONNX");
  // No worker start and no matching either: the error ends the whole run and not just the faces
  // step.
  EXPECT_EQ(ai_.calls, (Lines{"models"}));
  EXPECT_EQ(event_lines(), (Lines{"0/2 Queued 2 item(s) - loading face models..."}));
  EXPECT_EQ(row(1).face_count, std::nullopt);
  EXPECT_TRUE(service_.requests().empty());
}

// The hook runs when the models are asked for, which is after the count and before the first page
// is read. Renaming the table there makes precisely the page query fail.
TEST_F(EnrichmentTest, ACatalogueThatFailsEndsTheRunWithItsError) {
  item("a.jpg");
  // A page query that fails after the count: no step runs, no matching, no "done" line.
  ai_.on_models = [](db::CatalogDb& db) {
    ASSERT_TRUE(db.lock()->exec("ALTER TABLE media_items RENAME TO media_gone"));
  };
  ::testing::internal::CaptureStderr();
  Result<EnrichmentOutcome> outcome = run(EnrichmentMode::kFull);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().plain_text(), "no such table: media_items");
  EXPECT_EQ(ai_.calls, (Lines{"models"}));
  // The last message is the one sent before the page is read; no item and no matching follows it.
  EXPECT_EQ(event_lines().back(), "0/1 Processing your library (faces, tags, places per item)...");
  EXPECT_EQ(log.find("[enrich] done"), std::string::npos);

  // Now the count itself fails: nothing is sent at all.
  ai_.calls.clear();
  // The sink still holds the first run's events, so the second run is judged by whether their
  // number grows.
  const std::size_t events_before = events_.events().size();
  outcome = run(EnrichmentMode::kFull);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().plain_text(), "no such table: media_items");
  EXPECT_TRUE(ai_.calls.empty());
  EXPECT_EQ(events_.events().size(), events_before);
}

TEST_F(EnrichmentTest, PagesCoverEveryItemOnceAndRowsDeletedMeanwhileEndThemEarly) {
  // More than two pages of 256: 256, 256 and 88. The face count of 0 leaves the step nothing to
  // do, so this run tests paging and events alone.
  for (int i = 1; i <= 600; ++i) {
    item(fmt::format("p{:03}.jpg", i), [](MediaItem& m) { m.face_count = 0; });
  }
  // One event in three items makes about 200 for 600 items, and the bounds of 150 and 300 below
  // leave room around that.
  clock_step_ = 100ms;  // a per-item event for about every third item
  EXPECT_EQ(run_ok(EnrichmentMode::kPeople).media_total, 600u);
  Lines items;
  for (const std::string& line : event_lines())
    if (line.find(".jpg") != std::string::npos) items.push_back(line);
  // The first and the last item are reported whatever the clock says, which shows that the pages
  // reach both ends.
  EXPECT_EQ(items.front(), "1/600 p001.jpg");
  EXPECT_EQ(items.back(), "600/600 p600.jpg");
  EXPECT_GT(items.size(), 150u);
  EXPECT_LT(items.size(), 300u);

  // Rows deleted during a run: the second page comes back empty and the run ends well.
  sql("UPDATE media_items SET face_count = NULL");
  ai_.calls.clear();
  ai_.on_faces = [](db::CatalogDb& db, const MediaItem& item) {
    // Acts on the first item, when page one is already in memory. Its items 201 to 256 are still
    // sent to the fake although their rows are gone, and storing their results must not fail the
    // run.
    if (item.id == 1) {
      ASSERT_TRUE(db.lock()->exec("DELETE FROM media_items WHERE id > 200"));
    }
  };
  const EnrichmentOutcome outcome = run_ok(EnrichmentMode::kPeople);
  // The total is the count taken at the start and does not shrink with the table.
  EXPECT_EQ(outcome.media_total, 600u);
  // The first page of 256 was read before the deletion.
  EXPECT_EQ(std::count_if(ai_.calls.begin(), ai_.calls.end(),
                          [](const std::string& c) { return c.starts_with("faces "); }),
            256);
}

}  // namespace
}  // namespace sorvi::enrich
